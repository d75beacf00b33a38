// The resource block a published runner carries: version information and icons, kept in
// a block of our own inside the file instead of an executable format's resource section.
//
// Layout (all numbers little-endian), placed at the end of the runner before anything is
// appended to it, so the appended scripts' start N counts the block as part of the runner:
//
//   header   8 bytes  "QMRRSRC\0"
//            4 bytes  number of entries
//   entries  each:    2 type (3 icon, 10 raw data, 14 group icon, 16 version)
//                     2 language (0 neutral, 2052 simplified Chinese)
//                     2 name number (0 when the name is a text)
//                     2 name text length in bytes (UTF-8; 0 for a numbered name)
//                     4 data size
//                     the name text, zero bytes up to a multiple of 4 (offsets within the block)
//                     the data, zero bytes up to a multiple of 4
//   trailer  4 bytes  CRC-32 of header and entries
//            4 bytes  size of header and entries
//            8 bytes  "QMRRSEND"
//
// The block is found from its trailer: at the very end of the file, or, when data follows
// it (the appended scripts), the last trailer in the file whose size and checksum hold.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qmr {

/// Resource types, numbered as executable resources number them.
inline constexpr std::uint16_t kResourceIcon = 3;
inline constexpr std::uint16_t kResourceData = 10;
inline constexpr std::uint16_t kResourceGroupIcon = 14;
inline constexpr std::uint16_t kResourceVersion = 16;

/// Languages of resources.
inline constexpr std::uint16_t kLanguageNeutral = 0;
inline constexpr std::uint16_t kLanguageChinese = 2052;

/// One resource: type, name (a number, or a text when `nameText` is not empty), language, bytes.
struct Resource {
    std::uint16_t type = 0;
    std::uint16_t nameNumber = 0;
    std::string nameText;
    std::uint16_t language = 0;
    std::string bytes;

    /// True when type, name and language are those of `other`.
    bool sameSlot(const Resource& other) const {
        return type == other.type && nameNumber == other.nameNumber && nameText == other.nameText &&
               language == other.language;
    }
};

/// Where a block lies in a file's bytes: from `offset`, `size` bytes with its trailer.
struct ResourceBlockPlace {
    std::size_t offset = 0;
    std::size_t size = 0;
};

/// The bytes of a block holding `resources` in order, trailer included.
/// Names longer than 65,535 bytes and data of 4 GiB or more do not fit; such a resource
/// gives an empty result.
std::string encodeResourceBlock(const std::vector<Resource>& resources);

/// Finds the block in a file's bytes: the trailer at the end, else the last valid trailer
/// before data that follows. Nullopt when the file has no block whose checksum holds;
/// `damaged`, when given, is then set when a trailer was found whose block is damaged.
std::optional<ResourceBlockPlace> findResourceBlock(std::string_view file, bool* damaged = nullptr);

/// The resources of a block (from its header through its trailer). Nullopt with the reason
/// in `error` for a damaged block: checksum, sizes or entries that do not hold.
std::optional<std::vector<Resource>> decodeResourceBlock(std::string_view block, std::string* error = nullptr);

/// What reading a file's resources found.
struct ResourceList {
    enum class Status { Ok, Unreadable, NoBlock, Damaged } status = Status::Ok;
    std::vector<Resource> resources;
    std::string error;  ///< the reason, in words the user can read, when not Ok
};

/// The resources of the file at `path`.
ResourceList readResources(const std::string& path);

/// `bytes`, a file's bytes (named `name` in messages), with `changes` written into its
/// block: a resource of the same type, name and language is replaced, others are added in
/// order; bytes without a block get one at their end. A block with data after it is
/// refused, since moving it would move that data. Nullopt with the reason in `error` for
/// such a block, a damaged one, or resources too large for a block.
std::optional<std::string> withResources(std::string bytes, const std::vector<Resource>& changes,
                                         const std::string& name, std::string* error = nullptr);

/// Writes `changes` into the file's block in one update (see `withResources`). Call it
/// before data is appended to the file. The file is written through a temporary file and
/// replaced, so a failure leaves it as it was. False with the reason in `error`.
bool updateResources(const std::string& path, const std::vector<Resource>& changes, std::string* error = nullptr);

/// A resource's name as listed: its number, or its text.
std::string resourceNameText(const Resource& resource);

}  // namespace qmr
