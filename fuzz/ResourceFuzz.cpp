// libFuzzer target: finding and reading resource blocks, version information, icon files
// and version scripts from any bytes.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "publish/IconResource.h"
#include "publish/ResourceBlock.h"
#include "publish/VersionResource.h"

// The same bytes go to four separate readers. Each result that comes back is held to a bound taken
// from the input size.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    if (const auto place = qmr::findResourceBlock(bytes)) {
        // The reported range must lie inside the input, so the substr below takes exactly that
        // range.
        if (place->offset + place->size > bytes.size()) std::abort();
        if (const auto resources = qmr::decodeResourceBlock(bytes.substr(place->offset, place->size)))
            for (const auto& r : *resources)
                if (r.bytes.size() > size) std::abort();
    }
    // Each key and value together may reach twice the input size, but no more.
    if (const auto info = qmr::decodeVersionResource(bytes))
        for (const auto& [key, value] : info->strings)
            if (key.size() + value.size() > size * 2) std::abort();
    if (const auto images = qmr::parseIconFile(bytes))
        for (const auto& image : *images)
            if (image.bytes.size() > size) std::abort();
    // A compiled script's size must be a multiple of 4; for example, 10 bytes aborts.
    if (const auto compiled = qmr::compileVersionScript(bytes))
        if (compiled->size() % 4) std::abort();
    return 0;
}
