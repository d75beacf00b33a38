// The packer: rewrites a runner in place into the stub followed by the runner compressed
// with zlib (layout in PackFormat.h), a smaller file that still runs. The runner's resource
// block stays uncompressed at the end, where the resource reader and the data appended
// after packing expect it.
#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>

#include "PackFormat.h"
#include "publish/ResourceBlock.h"
#include "publish/RuntimeLibraries.h"
#include "shared/Files.h"

// The stub program, built with the packer and placed inside it.
extern "C" const unsigned char qmrPackStub[];
extern "C" const unsigned char qmrPackStubEnd[];

namespace {

const unsigned char* bytesOf(std::string_view text) { return reinterpret_cast<const unsigned char*>(text.data()); }

/// The packed form of the runner `file` (named `path` in messages); nullopt with the
/// reason in `error` for a file that is not a runner of this machine, is already packed,
/// has data appended, or does not compress.
std::optional<std::string> packedRunner(const std::string& path, std::string_view file, std::string* error) {
    const std::string_view stub(reinterpret_cast<const char*>(qmrPackStub),
                                static_cast<std::size_t>(qmrPackStubEnd - qmrPackStub));
    if (!qmrIsElf64(bytesOf(stub), stub.size()) || qmrElfEnd(bytesOf(stub)) != stub.size()) {
        *error = "压缩器已损坏：其中的启动程序不完整";
        return std::nullopt;
    }
    const auto runnerElf = qmr::readElf(file), stubElf = qmr::readElf(stub);
    if (!qmrIsElf64(bytesOf(file), file.size()) || !runnerElf || !stubElf || runnerElf->machine != stubElf->machine) {
        *error = path + ": 不是本机的可执行程序";
        return std::nullopt;
    }
    const std::uint64_t elfEnd = qmrElfEnd(bytesOf(file));
    if (elfEnd == 0 || elfEnd > file.size()) {
        *error = path + ": 文件不完整，在程序结束之前就结束了";
        return std::nullopt;
    }
    if (file.substr(elfEnd, QMR_PACK_MAGIC_SIZE) == QMR_PACK_MAGIC) {
        *error = path + ": 已经压缩过";
        return std::nullopt;
    }
    // Only a block at the very end is the runner's own; data after it was appended, and
    // packing would move the start that data records.
    std::size_t runnerSize = file.size();
    if (const auto block = qmr::findResourceBlock(file)) {
        if (block->offset + block->size != file.size()) {
            *error = path + ": 资源块之后已附加了数据，应在附加之前压缩";
            return std::nullopt;
        }
        runnerSize = block->offset;
    }

    uLongf packedSize = compressBound(static_cast<uLong>(runnerSize));
    std::string packed(packedSize, '\0');
    if (compress2(reinterpret_cast<Bytef*>(packed.data()), &packedSize, bytesOf(file), static_cast<uLong>(runnerSize),
                  Z_BEST_COMPRESSION) != Z_OK) {
        *error = path + ": 内存不足，无法压缩";
        return std::nullopt;
    }
    packed.resize(packedSize);

    unsigned char header[QMR_PACK_HEADER_SIZE];
    std::copy_n(QMR_PACK_MAGIC, QMR_PACK_MAGIC_SIZE, header);
    qmrPackWriteLE64(header + 8, packedSize);
    qmrPackWriteLE64(header + 16, runnerSize);
    std::string result;
    result.reserve(stub.size() + sizeof header + packed.size() + (file.size() - runnerSize));
    result.append(stub);
    result.append(reinterpret_cast<const char*>(header), sizeof header);
    result.append(packed);
    result.append(file.substr(runnerSize));
    return result;
}

}  // namespace

/// qmr-pack FILE: packs the runner FILE in place and prints its size before and after.
/// Exit status 0 when packed; 1, with the reason on stderr and FILE untouched, when it
/// cannot be read, is not a runner of this machine, is already packed or cannot be
/// written; 2 for bad usage.
int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "用法: %s FILE\n", argc > 0 ? argv[0] : "qmr-pack");
        return 2;
    }
    const std::string path = argv[1];
    std::string error;
    const auto file = qmr::readFileBytes(path, &error);
    if (!file) {
        std::fprintf(stderr, "无法读取 %s: %s\n", path.c_str(), error.c_str());
        return 1;
    }
    const auto packed = packedRunner(path, *file, &error);
    if (!packed) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 1;
    }
    if (!qmr::writeFileAtomic(path, *packed, &error)) {
        std::fprintf(stderr, "无法写入 %s: %s\n", path.c_str(), error.c_str());
        return 1;
    }
    std::printf("已压缩 %s: %zu 字节 -> %zu 字节\n", path.c_str(), file->size(), packed->size());
    return 0;
}
