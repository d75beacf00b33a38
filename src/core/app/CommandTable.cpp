// Looking rows of the command table up, and the texts built from them.
#include "app/CommandTable.h"

#include <algorithm>

namespace qmr {

namespace {

/// Menu labels are padded to this many columns before their key (a Chinese character takes two).
constexpr std::size_t kLabelColumns = 10;
/// At least this many spaces stand between a label and its key.
constexpr std::size_t kMinimumGap = 2;

/// The columns `text` takes: each character outside ASCII counts two.
std::size_t columns(std::string_view text) {
    std::size_t n = 0;
    for (std::size_t i = 0; i < text.size();) {
        const auto lead = static_cast<unsigned char>(text[i]);
        const std::size_t length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
        n += lead < 0x80 ? 1 : 2;
        i += length;
    }
    return n;
}

}  // namespace

const CommandRow* findCommand(CommandId id, int argument) {
    for (const CommandRow& row : CommandTable)
        if (row.id == id && row.argument == argument) return &row;
    return nullptr;
}

const CommandRow* menuCommand(int menu, int position) {
    for (const CommandRow& row : CommandTable)
        if (row.menu == menu && row.position == position) return &row;
    return nullptr;
}

int menuLength(int menu) {
    int length = 0;
    for (const CommandRow& row : CommandTable)
        if (row.menu == menu) length = std::max(length, row.position);
    return length;
}

const CommandRow* toolbarCommand(int slot) {
    for (const CommandRow& row : CommandTable)
        if (row.toolbarSlot == slot) return &row;
    return nullptr;
}

bool registersKey(const CommandRow& row) { return !row.keys.empty() && !row.editorKey; }

std::string menuText(const CommandRow& row) {
    std::string text(row.label);
    if (row.keys.empty() || row.label.empty()) return text;
    const std::size_t width = columns(row.label);
    text.append(std::max(kMinimumGap, kLabelColumns > width ? kLabelColumns - width : 0), ' ');
    text += '(';
    // "Ctrl+Shift+F" shows as "Ctrl+ Shift+ F"; a key that is itself "+" stays whole.
    for (std::size_t i = 0; i < row.keys.size(); ++i) {
        text += row.keys[i];
        if (row.keys[i] == '+' && i + 1 < row.keys.size()) text += ' ';
    }
    return text + ')';
}

std::string tipText(const CommandRow& row) {
    std::string text(row.tip);
    if (row.tipShowsKey && !row.keys.empty()) text += " " + std::string(row.keys);
    return text;
}

}  // namespace qmr
