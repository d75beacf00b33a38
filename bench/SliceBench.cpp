// Slicing ten 4000 x 3000 PNG pictures into 256 x 256 PNG tiles, against ImageMagick's
// command-line tool cutting the same pictures ("-crop 256x256 +repage"). Run by
// bench/slice-bench, which prints the ratio.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/Image.h"
#include "platform/Memory.h"
#include "shared/Files.h"
#include "tools/ImageSlicer.h"

namespace {

namespace fs = std::filesystem;

// The program tunes its allocator at start; measure under the same settings.
const bool tuned = (qmr::tuneAllocator(), true);

constexpr int kPictures = 10;
constexpr int kWidth = 4000;
constexpr int kHeight = 3000;
constexpr int kTile = 256;

// Broad gradients with a little grain, so the tiles compress about as a drawing or a
// photograph would, neither flat nor noise.
std::string pictureBytes(int seed) {
    std::string bytes = "P6\n" + std::to_string(kWidth) + " " + std::to_string(kHeight) + "\n255\n";
    bytes.reserve(bytes.size() + std::size_t(kWidth) * kHeight * 3);
    unsigned grain = 2463534242u + seed;
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) {
            grain ^= grain << 13;
            grain ^= grain >> 17;
            grain ^= grain << 5;
            const int g = static_cast<int>(grain & 7);
            bytes += static_cast<char>((x * 255 / kWidth + seed * 20 + g) & 0xFF);
            bytes += static_cast<char>((y * 255 / kHeight + g) & 0xFF);
            bytes += static_cast<char>(((x + y) / 24 * 9 + g) & 0xFF);
        }
    return bytes;
}

/// The pictures, made once in a folder that also takes both tools' tiles.
struct Pictures {
    std::string root;
    std::vector<std::string> files;

    Pictures() {
        char name[] = "/tmp/qmr-slice-bench-XXXXXX";
        root = std::string(::mkdtemp(name)) + "/";
        fs::create_directories(root + "in");
        for (int i = 0; i < kPictures; ++i) {
            const std::string raw = root + "raw.ppm";
            qmr::writeFileAtomic(raw, pictureBytes(i), nullptr, qmr::FileSync::Later);
            qmr::Image picture;
            picture.decode(raw, qmr::FormatPnm);
            files.push_back(root + "in/photo" + std::to_string(i) + ".png");
            picture.encode(files.back(), qmr::FormatPng, qmr::FileSync::Later);
            fs::remove(raw);
        }
        qmr::syncWrittenFiles(root);
    }
    ~Pictures() { fs::remove_all(root); }
    // Removes every tile of an earlier run.
    void clearOutput() const {
        for (const auto& entry : fs::directory_iterator(root))
            if (entry.path().filename() != "in") fs::remove_all(entry.path());
        ::sync();
    }
};

const Pictures& pictures() {
    static const Pictures made;
    return made;
}

std::size_t filesUnder(const std::string& folder) {
    std::size_t n = 0;
    for (const auto& entry : fs::recursive_directory_iterator(folder))
        n += entry.is_regular_file() && entry.path().parent_path().filename() != "in";
    return n;
}

void SliceImages(benchmark::State& state) {
    const Pictures& p = pictures();
    for (auto _ : state) {
        state.PauseTiming();
        p.clearOutput();
        state.ResumeTiming();
        // The slicer flushes each picture's folder when it is done with it.
        qmr::SliceImages({p.files, kTile, kTile, false, p.root}, [](const std::string&) {});
    }
    if (filesUnder(p.root) != std::size_t(kPictures) * 16 * 12) state.SkipWithError("not every tile was written");
}

void MagickCrop(benchmark::State& state) {
    const Pictures& p = pictures();
    // Debian's own program (the name `convert` may stand for something else on the PATH).
    const char* chosen = std::getenv("QMR_CONVERT");
    const std::string convert = chosen && *chosen ? chosen : "/usr/bin/convert";
    std::string command;
    for (int i = 0; i < kPictures; ++i) {
        const std::string out = p.root + "im" + std::to_string(i);
        command += "mkdir -p '" + out + "' && '" + convert + "' '" + p.files[i] + "' -crop " + std::to_string(kTile) +
                   "x" + std::to_string(kTile) + " +repage '" + out + "/%d.png' && ";
    }
    command += "true";
    for (auto _ : state) {
        state.PauseTiming();
        p.clearOutput();
        state.ResumeTiming();
        if (std::system(command.c_str()) != 0) state.SkipWithError("convert failed");
        // Until its tiles are on the disk, as the slicer's are when it is done.
        qmr::syncWrittenFiles(p.root);
    }
    if (filesUnder(p.root) != std::size_t(kPictures) * 16 * 12) state.SkipWithError("not every tile was written");
}

BENCHMARK(SliceImages)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
BENCHMARK(MagickCrop)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

}  // namespace
