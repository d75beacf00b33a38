// The program's version, as the build names it.
#include "app/ProgramVersion.h"

namespace qmr {

const char* programVersion() { return QMR_PROGRAM_VERSION; }

}  // namespace qmr
