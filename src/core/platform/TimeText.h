// Tick counts and the texts that show times to the user.
#pragma once

#include <cstdint>
#include <ctime>
#include <string>

namespace qmr {

/// Milliseconds of a monotonic clock; only differences between two calls mean anything.
std::int64_t tickCount();

/// Elapsed milliseconds shown as seconds: ms / 1000 in the "%.13g" format
/// (1500 -> "1.5", 2000 -> "2", 16 -> "0.016").
std::string secondsText(std::int64_t milliseconds);

/// The date and time text used in templates and by the insert-time command:
/// year年month月day日 and then the time down to its last non-zero part, numbers
/// without leading zeros ("2021年3月5日14时7分9秒", "2021年3月5日14时7分", "2021年3月5日").
std::string DateTimeText(const std::tm& local);

/// The current local date and time.
std::tm localNow();

/// `DateTimeText` of the current local time.
std::string DateTimeText();

}  // namespace qmr
