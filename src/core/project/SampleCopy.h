// Opening a shipped sample: the user's own copy of it in the documents folder.
#pragma once

#include <string>

namespace qmr {

/// The folder in the documents folder that holds the user's copies of the samples.
inline constexpr const char* kSampleCopiesFolderName = "Quillmoor 例程";
/// The file in a copy that names the sample it was made from: how a later opening finds it.
inline constexpr const char* kSampleMarkerName = ".qmr-sample";

/// Whether `folder` is one of the shipped samples: a folder directly inside
/// `programFolder` + "Samples" (links resolved on both sides).
bool isShippedSample(const std::string& folder, const std::string& programFolder);

/// The user's copy of a sample, or why there is none.
struct SampleCopy {
    std::string folder;       ///< the copy to open; "" on failure
    bool copiedNow = false;   ///< made by this call; false: an earlier copy is reopened
    std::string error;        ///< on failure: what failed and the system's reason
};

/// The user's copy of the sample in `sampleFolder`, in `documentsFolder` + "/Quillmoor 例程".
/// The candidates are "<name>", "<name> (2)", "<name> (3)", ... in turn, up to the first
/// free one: a candidate whose marker file names this sample is an earlier copy and is
/// reused as it stands; otherwise the sample is copied to the first free name (a name
/// taken by anything else is passed over). Missing folders on the way are created (the
/// documents folder included). The copy is built in a hidden folder beside and renamed
/// into place only when complete, its files and folders writable by the user; on any
/// failure nothing of it is left, nor a folder made for it, and `error` says why.
SampleCopy copySampleForUser(const std::string& sampleFolder, const std::string& documentsFolder);

}  // namespace qmr
