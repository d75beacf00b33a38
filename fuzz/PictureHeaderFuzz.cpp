// libFuzzer target: any bytes read as a picture's header give a size within the picture limits
// or a refusal, whichever format they claim to be.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "shared/PictureHeader.h"
#include "shared/PictureLimits.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    qmr::MemoryPictureBytes bytes(std::string_view(reinterpret_cast<const char*>(data), size));
    const qmr::PictureHeader header = qmr::readPictureHeader(bytes);
    if (header.refusal.empty()) {
        // Whatever may be decoded was measured, and fits.
        if (header.format == qmr::PictureFormat::Unknown) std::abort();
        if (!qmr::pictureSizeAllowed(header.width, header.height)) std::abort();
    }
    return 0;
}
