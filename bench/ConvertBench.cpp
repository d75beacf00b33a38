// The image converter turning 200 photos of 1600 x 1200 from JPEG into PNG at 50 %, against
// ImageMagick's mogrify doing the same in one run. Run by bench/convert-bench, which prints the ratio.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/Image.h"
#include "shared/Files.h"
#include "tools/ImageConverter.h"

namespace {

namespace fs = std::filesystem;

// kPhotos is also the number of Done states that QuillmoorConvert requires from each conversion.
constexpr int kPhotos = 200;
constexpr int kWidth = 1600;
constexpr int kHeight = 1200;

/// A photo-like picture: soft light and shade, edges, and sensor noise.
std::string photoPpm(int seed) {
    // A binary PPM header ("P6", width, height, maximum 255), followed by 1600 × 1200 × 3 =
    // 5,760,000 RGB bytes; reserving them up front avoids regrowing the string.
    std::string bytes = "P6\n" + std::to_string(kWidth) + " " + std::to_string(kHeight) + "\n255\n";
    bytes.reserve(bytes.size() + static_cast<std::size_t>(kWidth) * kHeight * 3);
    // A xorshift32 state, started from a different value for each seed, so every photo gets its
    // own grain but the same photo is remade identically.
    std::uint32_t noise = 2463534242u + static_cast<std::uint32_t>(seed) * 7919u;
    const double phase = seed * 0.37;
    for (int y = 0; y < kHeight; ++y) {
        for (int x = 0; x < kWidth; ++x) {
            noise ^= noise << 13;
            noise ^= noise >> 17;
            noise ^= noise << 5;
            // noise % 17 is 0..16, so grain is -8..8.
            const int grain = static_cast<int>(noise % 17) - 8;
            // sin × cos lies in -1..1, so light stays within 0..1.
            const double light = 0.5 + 0.5 * std::sin(x / 211.0 + phase) * std::cos(y / 157.0 - phase);
            // A disc whose centre shifts sideways with the seed by up to 300 pixels, and whose
            // edge wobbles with x between radius 220 and 300.
            const bool object = std::hypot(x - 800 - 300 * std::sin(phase), y - 600) < 260 + 40 * std::sin(x / 23.0);
            const double r = object ? 200 * light + 30 : 90 + 120 * light;
            const double g = object ? 60 + 80 * light : 110 + 100 * std::cos(y / 300.0 + phase) * light;
            const double b = object ? 40 + 50 * light : 150 + 90 * (1 - light);
            // Each channel gets the same grain and is clamped to 0..255; for example, inside the
            // disc at light 1, r = 230 and grain +8 gives 238.
            for (double c : {r, g, b}) bytes += static_cast<char>(std::clamp(static_cast<int>(c) + grain, 0, 255));
        }
    }
    return bytes;
}

/// The photos, made once into a folder kept between runs ($QMR_BENCH_PHOTOS, else /tmp).
struct Photos {
    std::string folder;
    std::vector<std::string> files;

    Photos() {
        const char* given = std::getenv("QMR_BENCH_PHOTOS");
        // The variable is used only if it is set and not empty.
        folder = given && *given ? given : "/tmp/qmr-convert-bench-photos";
        fs::create_directories(folder);
        qmr::Image image;
        for (int i = 0; i < kPhotos; ++i) {
            const std::string file = folder + "/photo" + std::to_string(1000 + i) + ".jpg";
            files.push_back(file);
            // An existing JPEG is kept, so the photos are made only on the first run.
            if (fs::exists(file)) continue;
            const std::string ppm = folder + "/making.ppm";
            qmr::writeFileAtomic(ppm, photoPpm(i), nullptr, qmr::FileSync::Later);
            // Every later comparison needs all the photos, so any failure to decode or encode ends
            // the program.
            if (!image.decode(ppm, qmr::FormatPnm) || !image.encode(file, qmr::FormatJpeg, qmr::FileSync::Later))
                std::abort();
            fs::remove(ppm);
        }
        ::sync();
    }
};

const Photos& photos() {
    // Built on the first call, which comes from freshOutput while timing is paused, so making the
    // photos is never timed.
    static const Photos made;
    return made;
}

/// An empty output folder beside the photos, its earlier files on no disk's queue.
std::string freshOutput(const char* name) {
    const std::string out = photos().folder + "/" + name;
    // Each iteration starts from an empty folder; the sync flushes the last run's deletes so they
    // do not land in the timed part.
    fs::remove_all(out);
    fs::create_directories(out);
    ::sync();
    return out;
}

void QuillmoorConvert(benchmark::State& state) {
    qmr::ConvertSettings settings;
    // With byPercent set, a width of 50 means half size, giving 800 × 600.
    settings.byPercent = true;
    settings.width = 50;
    settings.extension = ".PNG";
    for (auto _ : state) {
        state.PauseTiming();
        settings.targetFolder = freshOutput("quillmoor");
        state.ResumeTiming();
        const auto states = qmr::ConvertImages(photos().files, settings, {});
        // Any photo not reported Done marks the run as failed.
        if (std::count(states.begin(), states.end(), qmr::ConvertState::Done) != kPhotos)
            state.SkipWithError("not every photo was converted");
    }
}

// mogrify in one run over every photo; its files flushed to the disk as the converter's are.
void Mogrify(benchmark::State& state, const char* operation) {
    for (auto _ : state) {
        state.PauseTiming();
        const std::string out = freshOutput("mogrify");
        // The paths are quoted, but the photo*.jpg glob is left outside the quotes so the shell
        // expands it.
        const std::string command = "mogrify -path '" + out + "' -format png " + operation + " '" + photos().folder +
                                    "'/photo*.jpg";
        state.ResumeTiming();
        if (std::system(command.c_str()) != 0) state.SkipWithError("mogrify failed");
        // Inside the timed part, as the converter's own writes are.
        qmr::syncWrittenFiles(out);
    }
}

void MogrifySample(benchmark::State& state) { Mogrify(state, "-sample 50%"); }
void MogrifyPointResize(benchmark::State& state) { Mogrify(state, "-filter point -resize 50%"); }

// Real time, because the work runs in other processes.
BENCHMARK(QuillmoorConvert)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
BENCHMARK(MogrifySample)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
BENCHMARK(MogrifyPointResize)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

}  // namespace
