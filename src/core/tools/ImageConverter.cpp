// Converting a list of picture files into one format, resized and flipped, on the machine's cores.
#include "tools/ImageConverter.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <set>
#include <thread>
#include <unordered_map>
#include <utility>

#include <sys/stat.h>

#include "shared/Files.h"
#include "shared/PictureLimits.h"

namespace qmr {

namespace {

// Only ASCII letters are lowered. Bytes of multi-byte characters pass through unchanged.
std::string lowerAscii(std::string_view text) {
    std::string lower(text);
    for (char& c : lower)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return lower;
}

// Only '/' counts as a separator. A path without one is all file name.
std::string_view fileNameOf(std::string_view path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

}  // namespace

int ExtensionFormat(std::string_view text) {
    const std::size_t dot = text.rfind('.');
    if (dot == std::string_view::npos) return FormatBmp;
    const std::string_view extension = text.substr(dot + 1);
    // A dot that lies before the last '/' (as in "a.b/c") belongs to a folder, so the name itself
    // has no extension.
    if (extension.find('/') != std::string_view::npos) return FormatBmp;
    // The table is built once and its keys are lower case, so the lookup lowers the extension
    // first.
    static const std::unordered_map<std::string, int> formats = {
        {"bmp", FormatBmp},  {"gif", FormatGif},  {"jpg", FormatJpeg}, {"jpeg", FormatJpeg}, {"png", FormatPng},
        {"ico", FormatIco},  {"cur", FormatIco},  {"tif", FormatTiff}, {"tiff", FormatTiff}, {"tga", FormatTga},
        {"pcx", FormatPcx},  {"wbmp", FormatWbmp}, {"wmf", FormatWmf}, {"emf", FormatWmf},   {"j2k", FormatJp2},
        {"jp2", FormatJp2},  {"j2c", FormatJ2k},  {"jpc", FormatJ2k},  {"pgx", FormatPgx},   {"pnm", FormatPnm},
        {"pgm", FormatPnm},  {"ppm", FormatPnm},  {"ras", FormatRas},
    };
    const auto found = formats.find(lowerAscii(extension));
    return found == formats.end() ? FormatBmp : found->second;
}

const char* convertStateText(ConvertState state) {
    switch (state) {
        case ConvertState::Waiting: return "待处理";
        case ConvertState::Working: return "处理中";
        case ConvertState::Done: return "完毕";
        case ConvertState::Failed: return "失败";
    }
    // This is reached only for a value outside the four enumerators.
    return "";
}

// Collects an optional sign, then digits with at most one point, and stops at the first other
// character. "1.2.3" gives 1.2 and "-.5" gives -0.5. A sign or point with no digit gives 0.
double numberInText(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
    std::string number;
    if (i < text.size() && (text[i] == '-' || text[i] == '+')) number += text[i++];
    bool digits = false, point = false;
    for (; i < text.size(); ++i) {
        const char c = text[i];
        if (c >= '0' && c <= '9') {
            digits = true;
        } else if (c == '.' && !point) {
            point = true;
        } else {
            break;
        }
        number += c;
    }
    return digits ? std::strtod(number.c_str(), nullptr) : 0.0;
}

std::optional<std::pair<int, int>> convertedSize(int width, int height, const ConvertSettings& settings,
                                                 std::string* error) {
    auto fail = [error](std::string reason) -> std::optional<std::pair<int, int>> {
        if (error) *error = std::move(reason);
        return std::nullopt;
    };
    double newWidth = 0, newHeight = 0;
    if (settings.byPercent) {
        if (!(settings.width > 0)) return fail("缩放的百分比必须大于 0");
        // A positive percentage of a small picture still leaves a pixel.
        newWidth = std::max(1.0, std::trunc(width * settings.width / 100));
        newHeight = std::max(1.0, std::trunc(height * settings.width / 100));
    } else {
        newWidth = std::trunc(settings.width);
        newHeight = std::trunc(settings.height);
    }
    // The negated test also rejects NaN. By pixels, a typed 0.9 truncates to 0 and fails here.
    if (!(newWidth >= 1 && newHeight >= 1)) return fail("新的宽和高至少是 1 像素");
    // Compared as doubles first: a typed 1e30 fits no integer.
    if (!(newWidth <= kMaxPictureSide && newHeight <= kMaxPictureSide) ||
        !pictureSizeAllowed(static_cast<std::int64_t>(newWidth), static_cast<std::int64_t>(newHeight)))
        return fail("转换后的" + pictureTooLargeMessage(static_cast<std::int64_t>(std::min(newWidth, 1e15)),
                                                         static_cast<std::int64_t>(std::min(newHeight, 1e15))));
    return std::pair{static_cast<int>(newWidth), static_cast<int>(newHeight)};
}

// For example, "dir/photo.jpg" with ".PNG" gives folder + "/photo.png". A name starting with a
// dot, such as ".x", has an empty base and gives "folder/.png".
std::string convertTarget(const std::string& source, const ConvertSettings& settings) {
    std::string_view base = fileNameOf(source);
    if (const std::size_t dot = base.rfind('.'); dot != std::string_view::npos) base = base.substr(0, dot);
    return settings.targetFolder + "/" + std::string(base) + lowerAscii(settings.extension);
}

// The steps run in a fixed order: decode, size, mirror, flip, resample, reduce, encode. The first
// failure frees the picture and stops.
ConvertState convertImage(Image& work, const std::string& source, const ConvertSettings& settings, FileSync sync,
                          std::string* reason) {
    std::string why;
    const auto failed = [&] {
        // Nothing of this file is kept for the next one.
        work.free();
        if (reason) *reason = std::move(why);
        return ConvertState::Failed;
    };
    // A file that does not decode fails on its own: nothing of an earlier file is written for it.
    if (!work.decode(source, ExtensionFormat(source), &why)) return failed();
    const auto size = convertedSize(work.width(), work.height(), settings, &why);
    if (!size) return failed();
    if (settings.mirror && !work.mirror(&why)) return failed();
    if (settings.flip && !work.flip(&why)) return failed();
    if (!work.resample(size->first, size->second, ResampleNearest, &why)) return failed();
    const int format = ExtensionFormat(settings.extension);
    // A GIF holds at most 8 bits per pixel, so a deeper picture is reduced first.
    if (format == FormatGif && work.bitsPerPixel() > 8 && !work.reduceBits(8, false, &why)) return failed();
    if (!work.encode(convertTarget(source, settings), format, sync, &why)) return failed();
    // The pixels go now, not when the next file replaces them: a large picture would
    // otherwise hold the picture library's memory while another thread needs it.
    work.free();
    return ConvertState::Done;
}

std::vector<ConvertState> ConvertImages(const std::vector<std::string>& sources, const ConvertSettings& settings,
                                        const ConvertReport& report, std::stop_token stop, int workers) {
    std::vector<ConvertState> states(sources.size(), ConvertState::Waiting);
    // One job per target file, its rows in order; jobs in the order of their first rows.
    std::vector<std::vector<std::size_t>> jobs;
    std::unordered_map<std::string, std::size_t> jobOfTarget;
    for (std::size_t row = 0; row < sources.size(); ++row) {
        // try_emplace returns the existing job index, or registers jobs.size() as the index of the
        // job added next.
        const auto [at, added] = jobOfTarget.try_emplace(convertTarget(sources[row], settings), jobs.size());
        if (added) jobs.emplace_back();
        jobs[at->second].push_back(row);
    }
    // This is checked once before any thread starts. When the folder is missing, every row fails
    // with the same reason.
    const bool folderThere = isDirectory(settings.targetFolder);
    const std::string noFolder = "目标文件夹不存在：" + settings.targetFolder;
    // A target that is one of the pictures being converted would be overwritten before or
    // while it is read: such a job writes nothing.
    std::set<std::pair<dev_t, ino_t>> sourceFiles;
    // Files are identified by device and inode, so another spelling of or link to a source is
    // still caught. A source that cannot be stat'ed is left out.
    for (const std::string& source : sources)
        if (struct stat st; ::stat(source.c_str(), &st) == 0) sourceFiles.emplace(st.st_dev, st.st_ino);
    std::vector<std::string> overwritesSource(jobs.size());
    for (std::size_t job = 0; job < jobs.size(); ++job) {
        // Every row of a job has the same target, so its first row stands for all of them.
        const std::string target = convertTarget(sources[jobs[job].front()], settings);
        if (struct stat st; ::stat(target.c_str(), &st) == 0 && sourceFiles.contains({st.st_dev, st.st_ino}))
            overwritesSource[job] = "目标文件就是要转换的图片：" + target + "（请另选目标文件夹或格式）";
    }
    // Zero or a negative count means the core count, kept between 1 and 4. A reported count of 0
    // becomes 1.
    if (workers <= 0) workers = static_cast<int>(std::clamp(std::thread::hardware_concurrency(), 1u, 4u));
    // There are never more threads than jobs, and always at least one.
    workers = static_cast<int>(std::min<std::size_t>(workers, std::max<std::size_t>(jobs.size(), 1)));
    // Jobs whose picture did not fit beside the others' pictures, from the row that failed on.
    std::mutex retryLock;
    std::vector<std::pair<std::size_t, std::size_t>> retries;
    // `first` is the index within the job's rows to start from. `alone` marks the retry pass after
    // the parallel one.
    const auto runJob = [&](Image& image, std::size_t job, std::size_t first, bool alone) {
        const std::vector<std::size_t>& rows = jobs[job];
        for (std::size_t i = first; i < rows.size(); ++i) {
            const std::size_t row = rows[i];
            if (stop.stop_requested()) return;
            // On a retry, the first row was already reported Working when it first started, so
            // that report is not repeated.
            if (report && !(alone && i == first)) report(row, ConvertState::Working, {});
            // A missing folder or a target that is a source fails the row without converting it.
            std::string reason = folderThere ? overwritesSource[job] : noFolder;
            const ConvertState state = reason.empty()
                                           ? convertImage(image, sources[row], settings, FileSync::Later, &reason)
                                           : ConvertState::Failed;
            // The rest of the job is deferred from this row so that its rows still convert in
            // order. Its states stay Waiting until the retry.
            if (state == ConvertState::Failed && !alone && workers > 1 && outOfPictureResources(reason)) {
                std::lock_guard hold(retryLock);
                retries.emplace_back(job, i);
                return;
            }
            // Each row belongs to exactly one job, and each job runs on one thread at a time, so
            // threads write distinct elements.
            states[row] = state;
            if (report) report(row, state, state == ConvertState::Failed ? reason : std::string());
        }
    };
    // The atomic counter gives each job to exactly one thread.
    std::atomic<std::size_t> nextJob{0};
    auto work = [&] {
        // Each thread reuses one Image across its jobs.
        Image image;
        for (std::size_t job; (job = nextJob++) < jobs.size();) runJob(image, job, 0, false);
    };
    {
        std::vector<std::jthread> helpers;
        // The calling thread works too. Leaving the block joins the helpers before the retries
        // begin.
        for (int i = 1; i < workers; ++i) helpers.emplace_back(work);
        work();
    }
    // Alone, in row order, each picture has all the memory and disk the others had.
    std::sort(retries.begin(), retries.end(),
              [&](const auto& a, const auto& b) { return jobs[a.first][a.second] < jobs[b.first][b.second]; });
    Image image;
    for (const auto& [job, first] : retries) {
        // After a stop, deferred jobs are not resumed.
        if (stop.stop_requested()) {
            // Shown as under way since it first started; it now waits like the rest.
            if (report) report(jobs[job][first], ConvertState::Waiting, {});
            continue;
        }
        runJob(image, job, first, true);
    }
    // Files were written with FileSync::Later, so the folder is flushed once here.
    if (folderThere) syncWrittenFiles(settings.targetFolder);
    return states;
}

std::vector<std::string> folderImages(const std::string& folder) {
    namespace fs = std::filesystem;
    std::vector<std::string> names;
    std::error_code error;
    // A read error ends the listing quietly. An entry whose type cannot be read is treated as not
    // a regular file.
    for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
        std::error_code kind;
        if (it->is_regular_file(kind)) names.push_back(it->path().filename().string());
    }
    // Names are sorted by their bytes and then grouped by extension below.
    std::sort(names.begin(), names.end());
    std::vector<std::string> paths;
    for (const char* extension : {".jpg", ".png", ".bmp", ".gif"})
        for (const std::string& name : names)
            if (name.size() > 4 && lowerAscii(std::string_view(name).substr(name.size() - 4)) == extension)
                paths.push_back(folder + "/" + name);
    return paths;
}

}  // namespace qmr
