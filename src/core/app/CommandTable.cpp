// Looking rows of the command table up by name, menu place and toolbar slot.
#include "app/CommandTable.h"

#include <algorithm>

namespace qmr {

const CommandRow* findCommand(std::string_view name, int argument) {
    for (const CommandRow& row : CommandTable)
        if (row.name == name && row.argument == argument) return &row;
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

}  // namespace qmr
