// libFuzzer target: the dialect translator and the message rewriter on any bytes.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "dialect/Dialect.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    const std::string lua = kel::translateDialect(input);
    // Line breaks are never added or removed.
    std::size_t inBreaks = 0, outBreaks = 0;
    for (char c : input) inBreaks += c == '\n';
    for (char c : lua) outBreaks += c == '\n';
    if (inBreaks != outBreaks) std::abort();
    // A one-character word grows the most: "假" (3 bytes) -> "false" (5 bytes).
    if (lua.size() > input.size() + 2 * (input.size() / 3)) std::abort();
    // Translating again changes nothing: the output holds no reserved word.
    if (kel::translateDialect(lua) != lua) std::abort();
    kel::dialectMessage(input);
    return 0;
}
