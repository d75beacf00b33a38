// `quillmoor convert`: scripts converted between plain Lua and the dialect, a file or a tree.
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "cli/CommandLine.h"
#include "cli/Commands.h"
#include "script/DialectConverter.h"
#include "shared/Codec.h"
#include "shared/Files.h"

namespace qmr::cli {
namespace {

namespace fs = std::filesystem;

/// The operands of `convert`, or nullopt when they are not a valid use.
struct ConvertRequest {
    // This is meaningful only after parseRequest has counted exactly one direction flag.
    ConvertDirection direction = ConvertDirection::ToDialect;
    // The source is required; it is the single operand that is neither a flag nor the value after
    // -o.
    std::string source;
    std::string target;  ///< "" without -o
};

// Operands may come in any order. For example, `--to-lua a.lua -o b.lua` is accepted. A second -o,
// a trailing -o, an empty value, a second source, an unknown option, or more than one direction
// flag (even the same one twice) gives nullopt.
std::optional<ConvertRequest> parseRequest(const Args& operands) {
    ConvertRequest request;
    int directions = 0;
    bool targetGiven = false;
    for (std::size_t i = 0; i < operands.size(); ++i) {
        const std::string& a = operands[i];
        if (a == "--to-dialect" || a == "--to-lua") {
            request.direction = a == "--to-lua" ? ConvertDirection::ToLua : ConvertDirection::ToDialect;
            ++directions;
        } else if (a == "-o") {
            // The value after -o is taken as is, even if it starts with '-'.
            if (targetGiven || i + 1 >= operands.size() || operands[i + 1].empty()) return std::nullopt;
            request.target = operands[++i];
            targetGiven = true;
        } else if (a.starts_with("-") || !request.source.empty() || a.empty()) {
            return std::nullopt;
        } else {
            request.source = a;
        }
    }
    if (directions != 1 || request.source.empty()) return std::nullopt;
    return request;
}

/// True when `a` and `b` name one file or folder (under other names or through links too).
bool sameFile(const std::string& a, const std::string& b) {
    // Device and inode numbers are compared. If either path cannot be stat'ed, for example a
    // target not written yet, the result is false.
    struct stat first {}, second {};
    return ::stat(a.c_str(), &first) == 0 && ::stat(b.c_str(), &second) == 0 && first.st_dev == second.st_dev &&
           first.st_ino == second.st_ino;
}

/// A script's bytes converted, in the encoding they were read in; nullopt with the reason
/// on `err` (file:line for a script that does not scan) when it cannot be.
std::optional<std::string> convertFile(const std::string& path, ConvertDirection direction, std::ostream& err) {
    std::string reason;
    const auto bytes = readFileBytes(path, &reason);
    if (!bytes) {
        err << "quillmoor: cannot read " << path << ": " << reason << "\n";
        return std::nullopt;
    }
    // The file's encoding is recorded here so the converted text is written back in it.
    const DecodedText decoded = decodeText(*bytes);
    const ConvertResult result = convertScript(decoded.text, direction);
    if (!result.ok) {
        err << path << ":" << result.faultLine << ": " << result.message << "\n";
        return std::nullopt;
    }
    // Text the original encoding cannot hold exactly is refused rather than written with losses.
    bool exact = true;
    std::string converted = encodeText(result.text, decoded.encoding, &exact);
    if (!exact) {
        err << "quillmoor: " << path << ": 转换后的文字无法用文件原来的编码写出，没有转换\n";
        return std::nullopt;
    }
    // Renames are reported only once the whole conversion has succeeded, one line each on `err`.
    for (const RenamedName& r : result.renamed)
        err << path << ": " << r.from << " 在转换后是关键字，已改名为 " << r.to << "\n";
    return converted;
}

bool isScriptName(const fs::path& path) {
    std::string extension = path.extension().string();
    // Only ASCII letters are lowercased, so ".LUA" and ".Lua" count as scripts; other bytes pass
    // unchanged.
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c); });
    return extension == ".lua";
}

/// Every script under `folder`, as paths relative to it, in name order.
std::vector<fs::path> scriptsUnder(const std::string& folder, std::ostream& err) {
    std::vector<fs::path> scripts;
    std::error_code error;
    // Folders that deny permission are skipped without ending the walk. Any other error stops the
    // listing and keeps what was found so far.
    fs::recursive_directory_iterator it(folder, fs::directory_options::skip_permission_denied, error), end;
    for (; !error && it != end; it.increment(error)) {
        // An entry whose type cannot be read is just skipped.
        std::error_code typeError;
        if (it->is_regular_file(typeError) && isScriptName(it->path()))
            scripts.push_back(it->path().lexically_relative(folder));
    }
    if (error) err << "quillmoor: cannot list " << folder << ": " << systemErrorText(error.value()) << "\n";
    // Sorting makes files convert and report in a stable order whatever the directory order.
    std::sort(scripts.begin(), scripts.end());
    return scripts;
}

int convertFolder(const ConvertRequest& request, std::ostream& out, std::ostream& err) {
    // This also refuses a target that links to the source. A target that does not exist yet
    // passes.
    if (sameFile(request.source, request.target)) {
        err << "quillmoor: 输出文件夹 " << request.target << " 就是源文件夹，转换会覆盖源文件；请换一个输出文件夹\n";
        return kExitFailure;
    }
    // The list is taken before anything is written, so an output folder inside the
    // source folder is not read back.
    const std::vector<fs::path> scripts = scriptsUnder(request.source, err);
    std::size_t converted = 0, failed = 0;
    for (const fs::path& relative : scripts) {
        const std::string from = (fs::path(request.source) / relative).string();
        const std::string to = (fs::path(request.target) / relative).string();
        const auto bytes = convertFile(from, request.direction, err);
        bool written = false;
        if (bytes) {
            std::string reason;
            // Each file's parent folders are created first, so the source tree's layout is
            // repeated under the target.
            const int made = createFolders(folderOf(to));
            if (made != 0) reason = systemErrorText(made);
            else written = writeFileAtomic(to, *bytes, &reason, FileSync::Later);
            if (!written) err << "quillmoor: cannot write " << to << ": " << reason << "\n";
        }
        // Each listed script is counted once: as converted when written, otherwise as failed
        // (unreadable, not scanning, not encodable or not writable).
        ++(written ? converted : failed);
    }
    if (converted) syncWrittenFiles(request.target);
    out << "转换了 " << converted << " 个文件";
    if (failed) out << "，" << failed << " 个文件没有转换";
    out << "\n";
    // One failed file makes the whole run exit 1, even though the other files were written.
    return finish(failed ? kExitFailure : kExitOk, out, err);
}

}  // namespace

int runConvert(const Args& operands, std::ostream& out, std::ostream& err) {
    const auto request = parseRequest(operands);
    // A folder source without -o is a usage error (2), because a tree cannot go to standard
    // output.
    if (!request || (isDirectory(request->source) && request->target.empty())) {
        err << "usage: quillmoor convert " << kConvertUsage << "\n"
            << "  (a folder needs -o OUT, the folder the converted tree goes into)\n";
        return kExitUsage;
    }
    if (isDirectory(request->source)) return convertFolder(*request, out, err);
    // For a single file, the same-file check runs only when -o is given.
    if (!request->target.empty() && sameFile(request->source, request->target)) {
        err << "quillmoor: 输出文件 " << request->target << " 就是源文件，转换会覆盖源文件；请换一个输出文件\n";
        return kExitFailure;
    }
    const auto bytes = convertFile(request->source, request->direction, err);
    if (!bytes) return kExitFailure;
    if (request->target.empty()) {
        // Without -o, the converted bytes go to `out` in the file's own encoding. finish turns an
        // incomplete write into a failure.
        out << *bytes;
        return finish(kExitOk, out, err);
    }
    std::string reason;
    // The file is written atomically with writeFileAtomic's default syncing, not the deferred
    // syncing the folder conversion uses.
    if (!writeFileAtomic(request->target, *bytes, &reason)) {
        err << "quillmoor: cannot write " << request->target << ": " << reason << "\n";
        return kExitFailure;
    }
    // Success prints nothing when a target file is given.
    return kExitOk;
}

}  // namespace qmr::cli
