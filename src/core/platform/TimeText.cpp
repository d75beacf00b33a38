// Tick counts and time texts.
#include "platform/TimeText.h"

#include <chrono>
#include <cstdio>

namespace qmr {

std::int64_t tickCount() {
    using namespace std::chrono;
    // Truncates the steady clock's time to whole milliseconds; the clock's starting point is
    // unspecified, so the absolute value has no meaning.
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

std::string secondsText(std::int64_t milliseconds) {
    char buffer[64];
    // "%g" drops trailing zeros and the decimal point, and 13 significant digits keep the
    // thousandths of ordinary times: 123456 gives "123.456".
    std::snprintf(buffer, sizeof buffer, "%.13g", static_cast<double>(milliseconds) / 1000.0);
    return buffer;
}

std::string DateTimeText(const std::tm& t) {
    // tm_year counts from 1900 and tm_mon from 0, hence the added 1900 and 1.
    std::string text = std::to_string(t.tm_year + 1900) + "年" + std::to_string(t.tm_mon + 1) +
                       "月" + std::to_string(t.tm_mday) + "日";
    // A non-zero second brings in the hour and minute even when they are zero: 0:00:05 gives
    // "0时0分5秒".
    if (t.tm_sec != 0) {
        text += std::to_string(t.tm_hour) + "时" + std::to_string(t.tm_min) + "分" +
                std::to_string(t.tm_sec) + "秒";
    } else if (t.tm_min != 0) {
        text += std::to_string(t.tm_hour) + "时" + std::to_string(t.tm_min) + "分";
    } else if (t.tm_hour != 0) {
        text += std::to_string(t.tm_hour) + "时";
    }
    return text;
}

std::tm localNow() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    // The reentrant POSIX form fills `local` instead of a shared static buffer.
    localtime_r(&now, &local);
    return local;
}

std::string DateTimeText() { return DateTimeText(localNow()); }

}  // namespace qmr
