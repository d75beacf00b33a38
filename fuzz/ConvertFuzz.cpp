// libFuzzer target: the script converter on any bytes, both ways and back.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "script/DialectConverter.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    using qmr::ConvertDirection;
    const qmr::ConvertResult dialect = qmr::convertScript(input, ConvertDirection::ToDialect);
    const qmr::ConvertResult lua = qmr::convertScript(input, ConvertDirection::ToLua);
    // Whether a text scans does not depend on the way it is converted.
    if (dialect.ok != lua.ok || dialect.faultLine != lua.faultLine) std::abort();
    if (!dialect.ok) {
        if (dialect.faultLine < 1 || dialect.message.empty() || !dialect.text.empty()) std::abort();
        return 0;
    }
    if (!lua.renamed.empty()) std::abort();
    // Without renames, going back gives the text again, byte for byte.
    const qmr::ConvertResult back = qmr::convertScript(dialect.text, ConvertDirection::ToLua);
    if (!back.ok) std::abort();
    if (dialect.renamed.empty() && back.text != input) std::abort();
    return 0;
}
