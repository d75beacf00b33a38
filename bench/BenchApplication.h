// The one offscreen application that widget benchmarks run in.
#pragma once

#include <QApplication>

#include "platform/Memory.h"

namespace qmr::bench {

/// Creates the application on first use: offscreen, with the program's allocator settings.
inline QApplication& application() {
    static int argc = 1;
    static char name[] = "bench";
    static char* argv[] = {name, nullptr};
    static QApplication* instance = [] {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        tuneAllocator();
        return new QApplication(argc, argv);
    }();
    return *instance;
}

}  // namespace qmr::bench
