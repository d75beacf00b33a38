// The open project with its loaded libraries and the completion lists they feed.
#pragma once

#include <vector>

#include "library/LibraryFile.h"
#include "project/Breakpoints.h"
#include "project/Project.h"
#include "script/CompletionLists.h"

namespace qmr {

/// The open project and what it has loaded.
struct OpenProject {
    ProjectInfo project;                       ///< the open project
    std::vector<LibraryFile> LoadedLibraries;  ///< the open project's libraries, in load order
    CompletionLists completion;                ///< lives for the whole run of the workstation
    /// The open project's breakpoints, kept current with the pages' edits: a debug run
    /// takes `enabled()` from here.
    Breakpoints breakpoints;
};

}  // namespace qmr
