// The game clock: time since start, the last frame's duration, the measured frame rate, pacing;
// real time in a window a user sees, game time (one frame step per frame) in an unpaced headless run.
#pragma once

#include <chrono>

namespace kel {

class Time {
public:
    using Clock = std::chrono::steady_clock;

    Time();

    /// Milliseconds since this runtime started; on the frame clock, the game time counted in frames.
    double ms() const;
    /// The last frame's duration in milliseconds (0 before the second frame).
    double frameTime() const { return frameMs_; }
    /// Frames per second counted over the last whole second.
    int fps() const { return fps_; }

    /// Marks the start of a frame: measures the previous one.
    void frameStarted();
    /// Forgets the previous frame, as when a new loop begins.
    void resetFrames();
    /// The frame rates a loop may run at: from 1 to 1000 frames a second, or 0 for as fast as it can.
    static constexpr double kSlowestRate = 1, kFastestRate = 1000;
    /// The longest sleep: one day, in milliseconds.
    static constexpr double kLongestSleep = 86400000;

    /// Waits until the next frame of a loop running at `framesPerSecond` is due (0: no wait);
    /// the rate must be 0 or within kSlowestRate..kFastestRate.
    void pace(double framesPerSecond);
    /// Sleeps for `milliseconds`, at most kLongestSleep (nothing when <= 0 or not a number); on
    /// the frame clock the game time moves on by as much instead, without waiting.
    void sleep(double milliseconds);

    /// The frame rate of a frame-clock step when the loop runs as fast as it can (rate 0).
    static constexpr double kFrameClockRate = 60;
    /// Switches to the frame clock, for a loop nobody watches that runs unpaced: game time
    /// starts at 0 and each frameStarted moves it on by one frame at the loop's rate, so N frames
    /// take exactly N frames' time however fast they ran. Nothing when already on it.
    void useFrameClock();
    bool onFrameClock() const { return frameClock_; }
    /// The rate a frame-clock step is taken at: from kSlowestRate to kFastestRate, anything else
    /// (0: as fast as it can) takes kFrameClockRate.
    void setStepRate(double framesPerSecond);

private:
    Clock::time_point start_;
    Clock::time_point frameStart_{};
    Clock::time_point nextFrame_{};
    Clock::time_point secondStart_{};
    bool haveFrame_ = false;
    double frameMs_ = 0;
    int framesThisSecond_ = 0;
    int fps_ = 0;
    bool frameClock_ = false;
    double gameMs_ = 0;
    double stepMs_ = 1000 / kFrameClockRate;
};

}  // namespace kel
