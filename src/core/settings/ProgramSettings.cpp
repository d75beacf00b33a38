// Reading the program settings from "Config.ini".
#include "settings/ProgramSettings.h"

#include <limits>

#include "platform/Ini.h"

namespace qmr {

std::int32_t parseSettingInteger(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t' || text[i] == '\r' ||
                               text[i] == '\n' || text[i] == '\v' || text[i] == '\f'))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    std::int64_t value = 0;
    // The cap is one past INT32_MAX, so "-2147483648" can still reach INT32_MIN after negation. A
    // positive value at the cap is clamped down below.
    constexpr std::int64_t limit = std::int64_t{std::numeric_limits<std::int32_t>::max()} + 1;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        value = value * 10 + (text[i] - '0');
        if (value > limit) value = limit;  // keep going only to consume the digits
    }
    // Worked: "  -12abc" gives -12. "99999999999" saturates at 2147483648 and comes out as
    // 2147483647; with a minus sign it comes out as -2147483648.
    if (negative) value = -value;
    if (value > std::numeric_limits<std::int32_t>::max()) value = std::numeric_limits<std::int32_t>::max();
    return static_cast<std::int32_t>(value);
}

void LoadSettings(ProgramSettings& settings, const std::string& configPath) {
    settings.openOutputFolder = readIni(configPath, kConfigSection, config::OpenOutputFolder);
    settings.runAfterCompile = readIni(configPath, kConfigSection, config::RunAfterCompile);
    settings.backupOnSave = readIni(configPath, kConfigSection, config::BackupOnSave);
    settings.autosaveMinutes =
        parseSettingInteger(readIni(configPath, kConfigSection, config::AutosaveMinutes));
    settings.englishErrors = readIni(configPath, kConfigSection, config::EnglishErrors);
    // Live reload is on until the user turns it off.
    settings.reloadOnSave = readIni(configPath, kConfigSection, config::ReloadOnSave);
    // Flags keep their raw text. An empty text here turns live reload on, while any text other
    // than "1" reads as off through `isOn`.
    if (settings.reloadOnSave.empty()) settings.reloadOnSave = "1";
}

}  // namespace qmr
