// The game clock: time since start, the last frame's duration, the measured frame rate, pacing.
#pragma once

#include <chrono>

namespace kel {

class Time {
public:
    using Clock = std::chrono::steady_clock;

    Time();

    /// Milliseconds since this runtime started.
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
    /// Sleeps for `milliseconds`, at most kLongestSleep (nothing when <= 0 or not a number).
    static void sleep(double milliseconds);

private:
    Clock::time_point start_;
    Clock::time_point frameStart_{};
    Clock::time_point nextFrame_{};
    Clock::time_point secondStart_{};
    bool haveFrame_ = false;
    double frameMs_ = 0;
    int framesThisSecond_ = 0;
    int fps_ = 0;
};

}  // namespace kel
