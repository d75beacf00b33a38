// Ending the windowed program on SIGTERM, SIGINT and SIGHUP the way closing it does.
#pragma once

class QCoreApplication;

namespace qmr {

/// From now on SIGTERM, SIGINT and SIGHUP make `app` leave its event loops
/// (the program's windows then go as at any end: a running game is stopped and
/// its runner file deleted) instead of ending the process on the spot.
void quitOnTerminationSignals(QCoreApplication& app);

}  // namespace qmr
