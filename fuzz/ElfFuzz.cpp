// libFuzzer target: reading the dynamic section of any bytes as an ELF object.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "publish/RuntimeLibraries.h"

// Reads the bytes as an ELF object. Either the soname, needed, runpath and rpath strings together
// are no longer than the input, or the refusal comes with an error text.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    std::string error;
    if (const auto info = qmr::readElf(bytes, &error)) {
        std::size_t names = info->soname.size();
        for (const auto& name : info->needed) names += name.size();
        for (const auto& dir : info->runpath) names += dir.size();
        for (const auto& dir : info->rpath) names += dir.size();
        if (names > size) std::abort();
    } else if (error.empty()) {
        // A refusal that gives no reason aborts the run.
        std::abort();
    }
    return 0;
}
