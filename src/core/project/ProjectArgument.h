// The project a file manager's "open with" names on the program's command line.
#pragma once

#include <string>

namespace qmr {

/// The project folder when the only argument names one (a folder, or the path of
/// its "Project.qmp"), as a file manager's "open with" passes it; else "".
std::string projectArgument(int argc, char** argv);

}  // namespace qmr
