// Cutting images into equal tiles, written into a folder per image (the image slicer).
#include "tools/ImageSlicer.h"

#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <climits>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>
#include <tuple>
#include <utility>

#include "platform/Image.h"
#include "shared/Codec.h"
#include "shared/Files.h"

namespace qmr {

std::optional<int> typedWholeNumber(std::string_view text) {
    const auto space = [](char c) { return c == ' ' || c == '\t'; };
    while (!text.empty() && space(text.front())) text.remove_prefix(1);
    while (!text.empty() && space(text.back())) text.remove_suffix(1);
    if (text.empty()) return std::nullopt;
    long long value = 0;
    for (const char c : text) {
        if (c < '0' || c > '9') return std::nullopt;
        value = std::min<long long>(value * 10 + (c - '0'), INT_MAX);
    }
    return static_cast<int>(value);
}

std::string tileSizeError(std::string_view field, std::string_view text) {
    const std::optional<int> number = typedWholeNumber(text);
    if (number && *number >= 1) return {};
    return "错误信息：" + std::string(field) + "必须是大于0的整数，“" + std::string(text) + "”不是..\r\n";
}

int sliceFormatOf(std::string_view extension) {
    if (extension == "jpg") return FormatJpeg;
    if (extension == "bmp") return FormatBmp;
    if (extension == "tga") return FormatTga;
    if (extension == "png") return FormatPng;
    return FormatNone;
}

std::string tileFileName(const SlicePlan& plan, int column, int row) {
    const int first = plan.rowFirst ? row : column;
    const int second = plan.rowFirst ? column : row;
    return std::to_string(first) + "_" + std::to_string(second) + "." + plan.extension;
}

std::string sliceTableName(const SlicePlan& plan) {
    std::string name = plan.base;
    // require reads a dot as a folder separator.
    std::replace(name.begin(), name.end(), '.', '_');
    return name + "_切片.lua";
}

namespace {

// `text` as a string literal of the dialect. Bytes that are not UTF-8 are written as
// escapes, so the literal holds the file name's very bytes and the script stays UTF-8.
std::string stringLiteral(std::string_view text) {
    const bool utf8 = isValidUtf8(text);
    std::string literal = "\"";
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            literal += '\\';
            literal += c;
        } else if (byte < 0x20 || byte == 0x7F || (byte >= 0x80 && !utf8)) {
            // Three digits, so that a digit after the escape is not taken into it.
            const std::string digits = std::to_string(byte);
            literal += "\\" + std::string(3 - digits.size(), '0') + digits;
        } else {
            literal += c;
        }
    }
    return literal + "\"";
}

}  // namespace

std::string sliceTableScript(const SlicePlan& plan) {
    const auto n = [](int value) { return std::to_string(value); };
    const std::string& source = plan.picture;
    const std::string module = sliceTableName(plan).substr(0, sliceTableName(plan).size() - 4);
    // In comments the names are the literals' contents, so that no line break or stray
    // byte of a name can end a comment line early.
    const auto inComment = [](const std::string& name) {
        const std::string literal = stringLiteral(name);
        return literal.substr(1, literal.size() - 2);
    };
    std::string text;
    text += "-- " + inComment(sliceTableName(plan)) + "：图片切割器生成的切片代码表。\r\n";
    text += "-- 原图 " + inComment(source) + "（" + n(plan.imageWidth) + "×" + n(plan.imageHeight) + "）切成 " +
            n(plan.rows) + " 行 " + n(plan.columns) + " 列，每片 " + n(plan.tileWidth) + "×" + n(plan.tileHeight) +
            "，切片文件在文件夹 " + inComment(plan.folder) + " 里。\r\n";
    text += "-- 表里有 原图、目录、行数、列数、切片宽、切片高，并按行依次列出每个切片：表[(行 - 1) × 列数 + 列]，\r\n";
    text += "-- 记着它的 文件（切片文件名）、行、列，和它在原图中的 x、y、宽、高（最右一列、最下一行的切片\r\n";
    text += "-- 只算原图以内的部分；切片文件都是完整大小，多出的部分透明）。\r\n";
    text += "-- 用法：把本文件放进工程目录，用 require 取得这张表，再用 图片:显示部分 从原图画出一片，\r\n";
    text += "-- 或载入切片文件（切片文件夹放在工程目录里时，路径是 表.目录 .. \"/\" .. 表[序号].文件）。例如\r\n";
    text += "-- 局部 表 = require(\"" + inComment(module) + "\")  原图:显示部分(0, 0, 表[1].x, 表[1].y, 表[1].宽, 表[1].高)\r\n";
    text += "返回 {\r\n";
    text += "    原图 = " + stringLiteral(source) + ",\r\n";
    text += "    目录 = " + stringLiteral(plan.folder) + ",\r\n";
    text += "    行数 = " + n(plan.rows) + ", 列数 = " + n(plan.columns) + ", 切片宽 = " + n(plan.tileWidth) +
            ", 切片高 = " + n(plan.tileHeight) + ",\r\n";
    for (int r = 1; r <= plan.rows; ++r)
        for (int c = 1; c <= plan.columns; ++c) {
            const int x = plan.tileWidth * (c - 1);
            const int y = plan.tileHeight * (r - 1);
            const int width = std::min(plan.tileWidth, plan.imageWidth - x);
            const int height = std::min(plan.tileHeight, plan.imageHeight - y);
            text += "    { 文件 = " + stringLiteral(tileFileName(plan, c, r)) + ", 行 = " + n(r) + ", 列 = " + n(c) +
                    ", x = " + n(x) + ", y = " + n(y) + ", 宽 = " + n(width) + ", 高 = " + n(height) + " },\r\n";
        }
    text += "}\r\n";
    return text;
}

std::string sliceTableBytes(const std::string& text) {
    bool exact = false;
    std::string gbk = utf8ToGbk(text, &exact);
    return exact ? gbk : text;
}

namespace {

// Reads a picture whose extension has no number of the slicer's: by its content, but
// formats that carry no signature to be recognised by (TGA, WBMP) by the extension in any
// case. When both fail, the reason is the one for the format the extension names.
bool decodeByContent(Image& image, const std::string& path, std::string_view extension, std::string& reason) {
    std::string lower(extension);
    std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
    const int unmarked = lower == "tga" ? FormatTga : lower == "wbmp" ? FormatWbmp : FormatNone;
    if (unmarked == FormatNone) return image.decode(path, FormatNone, &reason);
    if (image.decode(path, unmarked, &reason)) return true;
    std::string ignored;
    return image.decode(path, FormatNone, &ignored);
}

// The colour given to the added canvas and then made transparent.
constexpr ColourValue kFillColour = 4;

using Clock = std::chrono::steady_clock;

// The base name of `path` and its extension: the name after the last "/" split at its
// last "." (a name without one is its own extension).
std::pair<std::string, std::string> nameParts(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    const std::size_t dot = name.rfind('.');
    std::string extension = dot == std::string::npos ? name : name.substr(dot + 1);
    std::string base = dot == std::string::npos ? std::string() : name.substr(0, dot);
    // Tiles go into a folder of the image's own, never the parent folder or above it.
    if (base.empty() || base == "." || base == "..") base = name;
    return {std::move(base), std::move(extension)};
}

// Makes a new folder `parent` + `base`, or `base` + "(2)", "(3)"… when the name is taken.
// The path made, or "" with the errno value in `failure`.
std::string makeOwnFolder(const std::string& parent, const std::string& base, int& failure) {
    for (int number = 1; number < 100000; ++number) {
        const std::string path = parent + base + (number == 1 ? std::string() : "(" + std::to_string(number) + ")");
        if (::mkdir(path.c_str(), 0777) == 0) return path;
        if (errno != EEXIST) {
            failure = errno;
            return {};
        }
    }
    failure = EEXIST;
    return {};
}

// One file of the run: its output lines so far and, while its tiles are written, its picture.
struct Tiling {
    std::vector<std::string> lines;
    bool finished = false;
    Clock::time_point start;
    std::string picture;
    std::string base;
    std::string extension;
    int format = FormatNone;
    std::string folder;       // the folder made for its tiles, "" when none could be made
    std::string folderNote;   // the output line that says where the tiles go, or why nowhere
    Image work;
    int width = 0;
    int height = 0;
    int columns = 0;
    int rows = 0;
    long long handedOut = 0;  // tiles taken by a worker
    long long written = 0;    // tiles done with
    long long failed = 0;     // tiles not written
    std::string failure;      // why the first of them was not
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
                // After one tile could not be written the others are not tried.
                const bool attempt = t.failed == 0;
                lock.unlock();
                std::string reason;
                const bool written = attempt && writeTile(t, tile, reason);
                lock.lock();
                if (!written) {
                    if (t.failed++ == 0) t.failure = reason;
                }
                if (++t.written == t.count()) {
                    lock.unlock();
                    finish(t);
                    lock.lock();
                }
                continue;
            }
            if (nextFile_ < files_.size()) {
                const std::size_t index = nextFile_++;
                // Folders are made here, one file after another in list order, so that
                // the numbered names follow the list.
                makeFolder(files_[index], request_.files[index]);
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

    // The folders whose files' tiles were written, to flush once the run ends.
    std::vector<std::string> usedFolders() const {
        std::vector<std::string> folders;
        for (const Tiling& t : files_)
            if (!t.folder.empty() && std::find(folders.begin(), folders.end(), folderOf(t.folder)) == folders.end())
                folders.push_back(folderOf(t.folder));
        return folders;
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

    // Makes the folder of `t`'s tiles: in the program folder, else beside the picture.
    void makeFolder(Tiling& t, const std::string& path) {
        std::tie(t.base, t.extension) = nameParts(path);
        t.picture = path.substr(path.rfind('/') + 1);
        int failure = 0;
        t.folder = makeOwnFolder(request_.programFolder, t.base, failure);
        if (!t.folder.empty()) {
            t.folderNote = "切片保存在：" + t.folder + "\r\n";
            return;
        }
        const std::string why = systemErrorText(failure);
        int besideFailure = 0;
        t.folder = makeOwnFolder(folderOf(path), t.base, besideFailure);
        if (!t.folder.empty()) {
            t.folderNote = "程序文件夹无法写入（" + why + "），切片保存在图片所在的文件夹：" + t.folder + "\r\n";
            return;
        }
        t.folderNote = "错误信息：无法创建切片文件夹：程序文件夹中" + why + "，图片所在的文件夹中" +
                       systemErrorText(besideFailure) + "..\r\n";
    }

    // Takes back the folder of a file that gives no tiles; it is still empty.
    static void dropFolder(Tiling& t) {
        if (!t.folder.empty()) ::rmdir(t.folder.c_str());
        t.folder.clear();
    }

    // Reads the file, checks the tile against it and reports its size; true when it has tiles to write.
    bool prepare(Tiling& t, const std::string& path) {
        t.start = Clock::now();
        t.format = sliceFormatOf(t.extension);
        say(t, "开始对 " + t.base + " 进行解码..请稍后.\r\n");
        if (t.folder.empty()) {
            say(t, "文件处理出错..\r\n");
            say(t, t.folderNote, true);
            return false;
        }
        std::string reason;
        const bool decoded = t.format != FormatNone ? t.work.decode(path, t.format, &reason)
                                                    : decodeByContent(t.work, path, t.extension, reason);
        const int width = t.work.width();
        const int height = t.work.height();
        const int w = request_.tileWidth;
        const int h = request_.tileHeight;
        if (!decoded) {
            dropFolder(t);
            say(t, "文件处理出错..\r\n");
            say(t, "错误信息：无法解码图像文件 " + path + "：" + reason + "..\r\n", true);
            return false;
        }
        if (width < w || height < h) {
            dropFolder(t);
            say(t, "文件处理出错..\r\n");
            say(t, "错误信息：切片宽度或高度大于原图尺寸..\r\n", true);
            t.work.free();
            return false;
        }
        t.width = width;
        t.height = height;
        t.columns = width / w + (width % w != 0);
        t.rows = height / h + (height % h != 0);
        say(t, "宽：" + std::to_string(width) + "  高：" + std::to_string(height) + "  行：" + std::to_string(t.rows) +
                   "  列：" + std::to_string(t.columns) + "\r\n");
        say(t, t.folderNote);
        if (cancelled()) {
            dropFolder(t);
            return false;
        }
        // The canvas grown at the right and bottom with the fill made transparent is done
        // tile by tile (writeTile): the same tiles, with the work shared by the workers.
        return true;
    }

    // Writes tile number `k`, counted down each column in turn; false with the reason.
    bool writeTile(const Tiling& t, long long k, std::string& reason) const {
        const int c = static_cast<int>(k / t.rows) + 1;
        const int r = static_cast<int>(k % t.rows) + 1;
        const int w = request_.tileWidth;
        const int h = request_.tileHeight;
        Image tile = t.work.crop(w * (c - 1), h * (r - 1), w * c, h * r, &reason);
        if (!tile.loaded()) return false;
        // A tile reaching past the picture is grown to its full size with the fill colour.
        if ((tile.width() < w || tile.height() < h) &&
            !tile.expand(0, 0, w - tile.width(), h - tile.height(), kFillColour, &reason))
            return false;
        tile.setTransparentColour(kFillColour);
        const std::string path = t.folder + "/" + tileFileName(planOf(t), c, r);
        // Flushed to the disk all at once when the run ends, not tile by tile.
        return t.format != FormatNone ? tile.encode(path, t.format, FileSync::Later, &reason)
                                      : tile.encodeAsDecoded(path, FileSync::Later, &reason);
    }

    SlicePlan planOf(const Tiling& t) const {
        const std::size_t slash = t.folder.rfind('/');
        return {t.picture, t.base, t.extension, slash == std::string::npos ? t.folder : t.folder.substr(slash + 1),
                t.width, t.height, request_.tileWidth, request_.tileHeight, t.columns, t.rows, request_.rowFirst};
    }

    void finish(Tiling& t) {
        t.work.free();
        if (t.failed > 0) {
            say(t, "文件处理出错..\r\n");
            say(t, "错误信息：" + std::to_string(t.failed) + " 个切片没有写入：" + t.failure + "..\r\n", true);
            return;
        }
        if (request_.writeTable) {
            const SlicePlan plan = planOf(t);
            const std::string path = t.folder + "/" + sliceTableName(plan);
            std::string reason;
            if (!writeFileAtomic(path, sliceTableBytes(sliceTableScript(plan)), &reason, FileSync::Later)) {
                say(t, "文件处理出错..\r\n");
                say(t, "错误信息：代码表 " + path + " 没有写入：" + reason + "..\r\n", true);
                return;
            }
            say(t, "代码表保存在：" + path + "\r\n");
        }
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
    for (const std::string& folder : run.usedFolders()) syncWrittenFiles(folder);
}

}  // namespace qmr
