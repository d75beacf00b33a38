// libFuzzer target: any bytes read as text and written back come out byte for byte.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "shared/Codec.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const qmr::DecodedText decoded = qmr::decodeText(bytes);
    // The editor and the engine get valid UTF-8, whatever the file held.
    if (!qmr::isValidUtf8(decoded.text)) std::abort();
    bool exact = false;
    if (qmr::encodeText(decoded.text, decoded.encoding, &exact) != bytes || !exact) std::abort();
    // Read as either encoding on purpose, the bytes survive too.
    for (qmr::TextEncoding encoding : {qmr::TextEncoding::Gbk, qmr::TextEncoding::Utf8}) {
        const std::string text = qmr::decodeAs(bytes, encoding);
        if (!qmr::isValidUtf8(text) || qmr::encodeText(text, encoding) != bytes) std::abort();
    }
    return 0;
}
