// Cutting images into equal tiles, written into a folder per image (the image slicer).
#include "tools/ImageSlicer.h"

#include <algorithm>
#include <chrono>
#include <cctype>
#include <climits>
#include <condition_variable>
#include <deque>
#include <filesystem>
#include <mutex>
#include <thread>

#include "platform/Files.h"
#include "platform/Image.h"

namespace qmr {

int typedWholeNumber(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    long long value = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i)
        value = std::min<long long>(value * 10 + (text[i] - '0'), INT_MAX);
    // A fraction only ever shortens to the whole part before it.
    return static_cast<int>(negative ? -value : value);
}

int sliceFormatOf(std::string_view extension) {
    if (extension == "jpg") return FormatJpeg;
    if (extension == "bmp") return FormatBmp;
    if (extension == "tga") return FormatTga;
    if (extension == "png") return FormatPng;
    return FormatNone;
}

namespace {

// Reads a picture whose extension has no number of the slicer's: by its content, but
// formats that carry no signature to be recognised by (TGA, WBMP) by the extension in any case.
bool decodeByContent(Image& image, const std::string& path, std::string_view extension) {
    std::string lower(extension);
    std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
    const int unmarked = lower == "tga" ? FormatTga : lower == "wbmp" ? FormatWbmp : FormatNone;
    return (unmarked != FormatNone && image.decode(path, unmarked)) || image.decode(path, FormatNone);
}

// The colour given to the added canvas and then made transparent.
constexpr ColourValue kFillColour = 4;

using Clock = std::chrono::steady_clock;

// One file of the run: its output lines so far and, while its tiles are written, its picture.
struct Tiling {
    std::vector<std::string> lines;
    bool finished = false;
    Clock::time_point start;
    std::string base;
    std::string extension;
    int format = FormatNone;
    std::string folder;
    Image work;
    int columns = 0;
    int rows = 0;
    long long handedOut = 0;  // tiles taken by a worker
    long long written = 0;    // tiles done with
    long long count() const { return static_cast<long long>(columns) * rows; }
};

class SliceRun {
public:
    SliceRun(const SliceRequest& request, const SliceOutput& append, const std::atomic<bool>* cancel)
        : request_(request), append_(append), cancel_(cancel), files_(request.files.size()) {}

    // One worker: takes the oldest file's next tile, else starts the next file, until
    // nothing is left to start and no file being decoded may still bring tiles.
    void work() {
        std::unique_lock lock(mutex_);
        while (!cancelled()) {
            if (!open_.empty()) {
                Tiling& t = files_[open_.front()];
                const long long tile = t.handedOut++;
                if (t.handedOut == t.count()) open_.pop_front();
                lock.unlock();
                writeTile(t, tile);
                lock.lock();
                if (++t.written == t.count()) {
                    lock.unlock();
                    finish(t);
                    lock.lock();
                }
                continue;
            }
            if (nextFile_ < files_.size()) {
                const std::size_t index = nextFile_++;
                ++preparing_;
                lock.unlock();
                const bool tiles = prepare(files_[index], request_.files[index]);
                lock.lock();
                --preparing_;
                if (tiles) open_.push_back(index);
                changed_.notify_all();
                continue;
            }
            if (preparing_ == 0) break;
            // Another worker is decoding; its tiles will be shared. The cancel flag has no
            // one to signal it, so look at it now and then.
            changed_.wait_for(lock, std::chrono::milliseconds(50));
        }
    }

private:
    bool cancelled() const { return cancel_ && cancel_->load(std::memory_order_relaxed); }

    // Adds one output text of `t` and passes on every text now due, in list order.
    void say(Tiling& t, std::string text, bool last = false) {
        std::lock_guard lock(mutex_);
        t.lines.push_back(std::move(text));
        t.finished = last;
        while (reported_ < files_.size() && !cancelled()) {
            Tiling& due = files_[reported_];
            while (reportedLines_ < due.lines.size()) append_(due.lines[reportedLines_++]);
            if (!due.finished) break;
            ++reported_;
            reportedLines_ = 0;
        }
    }

    // Reads the file, checks the tile against it and reports its size; true when it has tiles to write.
    bool prepare(Tiling& t, const std::string& path) {
        t.start = Clock::now();
        const std::size_t slash = path.rfind('/');
        const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
        const std::size_t dot = name.rfind('.');
        t.extension = dot == std::string::npos ? name : name.substr(dot + 1);
        t.base = dot == std::string::npos ? std::string() : name.substr(0, dot);
        // Tiles go into a folder of the image's own, never the program folder or above it.
        if (t.base.empty() || t.base == "." || t.base == "..") t.base = name;
        t.format = sliceFormatOf(t.extension);

        const bool decoded =
            t.format != FormatNone ? t.work.decode(path, t.format) : decodeByContent(t.work, path, t.extension);
        const int width = t.work.width();
        const int height = t.work.height();
        const int w = request_.tileWidth;
        const int h = request_.tileHeight;
        say(t, "开始对 " + t.base + " 进行解码..请稍后.\r\n");
        if (!decoded) {
            say(t, "文件处理出错..\r\n");
            say(t, "错误信息：无法解码图像文件 " + path + "..\r\n", true);
            return false;
        }
        if (width < w || height < h) {
            say(t, "文件处理出错..\r\n");
            say(t, "错误信息：切片宽度或高度大于原图尺寸..\r\n", true);
            t.work.free();
            return false;
        }
        t.columns = width / w + (width % w != 0);
        t.rows = height / h + (height % h != 0);
        say(t, "宽：" + std::to_string(width) + "  高：" + std::to_string(height) + "  行：" + std::to_string(t.rows) +
                   "  列：" + std::to_string(t.columns) + "\r\n");
        if (cancelled()) return false;

        t.folder = request_.programFolder + t.base;
        std::error_code ignored;
        std::filesystem::create_directory(t.folder, ignored);
        // The canvas grown at the right and bottom with the fill made transparent is done
        // tile by tile (writeTile): the same tiles, with the work shared by the workers.
        return true;
    }

    // Tile number `k`, counted down each column in turn.
    void writeTile(const Tiling& t, long long k) const {
        const int c = static_cast<int>(k / t.rows) + 1;
        const int r = static_cast<int>(k % t.rows) + 1;
        const int w = request_.tileWidth;
        const int h = request_.tileHeight;
        Image tile = t.work.crop(w * (c - 1), h * (r - 1), w * c, h * r);
        // A tile reaching past the picture is grown to its full size with the fill colour.
        if (tile.width() < w || tile.height() < h) tile.expand(0, 0, w - tile.width(), h - tile.height(), kFillColour);
        tile.setTransparentColour(kFillColour);
        const int first = request_.rowFirst ? r : c;
        const int second = request_.rowFirst ? c : r;
        const std::string path =
            t.folder + "/" + std::to_string(first) + "_" + std::to_string(second) + "." + t.extension;
        // Flushed to the disk all at once when the run ends, not tile by tile.
        if (t.format != FormatNone)
            tile.encode(path, t.format, FileSync::Later);
        else
            tile.encodeAsDecoded(path, FileSync::Later);
    }

    void finish(Tiling& t) {
        t.work.free();
        const auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - t.start);
        say(t, t.base + " 处理完毕..耗时：" + std::to_string(elapsed.count()) + "毫秒\r\n", true);
    }

    const SliceRequest& request_;
    const SliceOutput& append_;
    const std::atomic<bool>* cancel_;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<Tiling> files_;
    std::size_t nextFile_ = 0;
    int preparing_ = 0;
    std::deque<std::size_t> open_;  // files with tiles not yet taken, oldest first
    std::size_t reported_ = 0;      // files whose every line has been passed on
    std::size_t reportedLines_ = 0;  // lines of the next file passed on so far
};

}  // namespace

void SliceImages(const SliceRequest& request, const SliceOutput& append, const std::atomic<bool>* cancel,
                 int workers) {
    if (request.tileWidth < 1 || request.tileHeight < 1) {
        append("错误信息：切片宽度和高度必须大于0..\r\n");
        return;
    }
    if (request.files.empty()) return;
    if (workers < 1) workers = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
    SliceRun run(request, append, cancel);
    std::vector<std::jthread> helpers;
    for (int i = 1; i < workers; ++i) helpers.emplace_back([&run] { run.work(); });
    run.work();
    for (std::jthread& helper : helpers) helper.join();
    syncWrittenFiles(request.programFolder);
}

}  // namespace qmr
