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
    /// Waits until the next frame of a loop running at `framesPerSecond` is due (<= 0: no wait).
    void pace(double framesPerSecond);
    /// Sleeps for `milliseconds` (nothing when <= 0).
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
