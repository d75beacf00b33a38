// The project a file manager's "open with" names on the program's command line.
#include "project/ProjectArgument.h"

#include "project/Project.h"
#include "shared/Files.h"

namespace qmr {

std::string projectArgument(int argc, char** argv) {
    if (argc != 2) return {};
    std::string arg = argv[1];
    if (arg.starts_with("-")) return {};
    if (isDirectory(arg)) {
        while (arg.size() > 1 && arg.back() == '/') arg.pop_back();
        return arg;
    }
    const std::string file = std::string("/") + kProjectFileName;
    if (isRegularFile(arg) && (arg == kProjectFileName || arg.ends_with(file)))
        return arg == kProjectFileName ? std::string(".") : arg.substr(0, arg.size() - file.size());
    return {};
}

}  // namespace qmr
