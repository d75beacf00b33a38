// The user's reference page of a support library and the dialect, written as static HTML.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qmr {

struct LibraryFile;

/// One parameter of a declared command, read from its piece of the parameter list.
struct ReferenceParameter {
    std::string type;      ///< the type as the workstation shows it ("[数值型]"); "" without a type letter
    std::string name;      ///< the rest of the piece, without "○"
    bool optional = false; ///< the piece carries "○"
};

/// The parameters of a parameter list: pieces split at ","; a leading type letter
/// (s, i, b, t, either case) gives the type; "n" alone, or an empty list, means none.
std::vector<ReferenceParameter> referenceParameters(std::string_view parameters);

/// A return description as one line: the type as the workstation shows it, then the
/// description; "n" alone (or nothing) is "[无返回值]".
std::string referenceReturn(std::string_view returns);

/// The engine's signed ARGB number that a constant's value stands for: a decimal
/// integer (signed or unsigned 32-bit), "0x" hex, or four components "a,r,g,b" (0..255).
/// Anything else gives nullopt.
std::optional<std::uint32_t> colourOfValue(std::string_view value);

/// Constants that share the part of their name before the first "_" ("颜色_红" -> "颜色");
/// names without one fall in the group with an empty prefix.
struct ConstantGroup {
    std::string prefix;
    std::vector<std::size_t> members;  ///< indexes into the library's constants, in text order
};

/// The constant groups of `library`, in order of each prefix's first appearance.
std::vector<ConstantGroup> constantGroups(const LibraryFile& library);

/// The whole reference page: the dialect's keywords with their Lua words and examples,
/// the library's header, its classes and method groups with every command (each group
/// once, however often it opens), and its constants by group (colours with a swatch).
std::string libraryReferenceHtml(const LibraryFile& library);

/// Reads the library source at `source` (UTF-8 or GBK), parses its declarations and
/// writes the reference page to `output`, replacing it only when it is written whole.
/// False with a message on `err` when the source cannot be read or the page not written.
bool writeLibraryReference(const std::string& source, const std::string& output, std::ostream& err);

}  // namespace qmr
