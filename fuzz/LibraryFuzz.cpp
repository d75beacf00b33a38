// libFuzzer target: reading and parsing library files from any bytes.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "library/LibraryFile.h"
#include "library/LibraryFormat.h"
#include "app/AppState.h"
#include "shared/Codec.h"
#include "script/SharedPatterns.h"

namespace {

void check(const qmr::LibraryFile& lib, std::string_view text) {
    if (lib.code.size() > text.size()) std::abort();
    for (const auto* groups : {&lib.classGroups, &lib.methodGroups})
        for (const auto& g : *groups)
            for (std::size_t i : *g.members)
                if (i >= lib.commands.size() || lib.commands[i].group != g.name) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const qmr::SharedPatterns patterns = [] {
        qmr::SharedPatterns p;
        p.compile();
        return p;
    }();
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    // As a file: random bytes rarely get past the container, so also parse them as text.
    const std::string fromFile = qmr::libraryTextFromBytes(bytes);
    check(qmr::ParseLibrary("f.qlb", fromFile, patterns), fromFile);
    const std::string asText = qmr::decodeText(bytes).text;
    check(qmr::ParseLibrary("f.qlb", asText, patterns), asText);
    // And wrapped in a valid container, to reach the scrambler and the parser behind it.
    const std::string packed = qmr::PackEntry(qmr::Scramble(bytes, qmr::kLibraryKey));
    const std::string unpacked = qmr::libraryTextFromBytes(packed);
    check(qmr::ParseLibrary("f.qlb", unpacked, patterns), unpacked);
    return 0;
}
