// The game clock.
#include "runtime/Time.h"

#include <algorithm>
#include <cmath>
#include <thread>

namespace kel {

Time::Time() : start_(Clock::now()) {}

// Under the frame clock the time moves only with frames and sleeps. Otherwise it is the wall time
// since construction.
double Time::ms() const {
    if (frameClock_) return gameMs_;
    return std::chrono::duration<double, std::milli>(Clock::now() - start_).count();
}

void Time::frameStarted() {
    if (frameClock_) {
        gameMs_ += stepMs_;
        frameMs_ = stepMs_;
        // Example: a step of 1000/60 ms gives 60.
        fps_ = static_cast<int>(std::lround(1000 / stepMs_));
        return;
    }
    const auto now = Clock::now();
    // The first frame after a reset has no previous frame. It keeps the last frame time and starts
    // the count and the pacing schedule from now.
    if (haveFrame_) {
        frameMs_ = std::chrono::duration<double, std::milli>(now - frameStart_).count();
    } else {
        secondStart_ = now;
        nextFrame_ = now;
    }
    haveFrame_ = true;
    frameStart_ = now;
    ++framesThisSecond_;
    if (now - secondStart_ >= std::chrono::seconds(1)) {
        // The frame that closes the second is counted in it and opens the next count at 1. So 61
        // counted frames report 60.
        fps_ = framesThisSecond_ - 1;
        framesThisSecond_ = 1;
        secondStart_ = now;
    }
}

void Time::resetFrames() {
    haveFrame_ = false;
    framesThisSecond_ = 0;
}

void Time::pace(double framesPerSecond) {
    // Rates out of range, NaN included, do not pace.
    if (!(framesPerSecond >= kSlowestRate && framesPerSecond <= kFastestRate)) return;
    const auto period = std::chrono::duration_cast<Clock::duration>(
        std::chrono::duration<double>(1.0 / framesPerSecond));
    nextFrame_ += period;
    const auto now = Clock::now();
    // A frame that ran late starts the schedule again instead of rushing to catch up.
    if (nextFrame_ < now - period) nextFrame_ = now;
    if (nextFrame_ > now) std::this_thread::sleep_until(nextFrame_);
}

void Time::sleep(double milliseconds) {
    if (frameClock_) {
        // Game time advances, capped, without waiting.
        if (milliseconds > 0) gameMs_ += std::min(milliseconds, kLongestSleep);
        return;
    }
    if (milliseconds > 0)
        std::this_thread::sleep_for(std::chrono::duration<double, std::milli>(std::min(milliseconds, kLongestSleep)));
}

void Time::useFrameClock() {
    if (frameClock_) return;
    frameClock_ = true;
    gameMs_ = 0;
    frameMs_ = 0;
}

void Time::setStepRate(double framesPerSecond) {
    const bool valid = framesPerSecond >= kSlowestRate && framesPerSecond <= kFastestRate;
    // An invalid rate falls back to kFrameClockRate.
    stepMs_ = 1000 / (valid ? framesPerSecond : kFrameClockRate);
}

}  // namespace kel
