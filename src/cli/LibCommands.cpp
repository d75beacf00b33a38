// `quillmoor lib info|unpack|pack`: support library files from the command line.
#include <sys/stat.h>

#include <cerrno>
#include <optional>
#include <string>

#include "script/SharedPatterns.h"
#include "run/ProjectCheck.h"
#include "cli/CommandLine.h"
#include "cli/Commands.h"
#include "library/LibraryFile.h"
#include "library/LibraryFormat.h"
#include "library/LibraryText.h"
#include "platform/TimeText.h"
#include "shared/Codec.h"
#include "shared/Files.h"

namespace qmr::cli {

// Returns a copy with each CRLF turned into LF. A lone CR is kept.
std::string terminalText(std::string text) { return replaceAll(text, "\r\n", "\n"); }

// errno is cleared first, so a nonzero value after the flush belongs to this write. The check is
// on the stream's state, so any earlier failed write also turns the given status into
// kExitFailure.
int finish(int status, std::ostream& out, std::ostream& err) {
    errno = 0;
    out.flush();
    if (out) return status;
    const int error = errno;
    err << "quillmoor: cannot write the output" << (error ? ": " + systemErrorText(error) : std::string()) << "\n";
    return kExitFailure;
}

namespace {

/// The bytes of a file, or a message with the reason on `err` and nullopt.
std::optional<std::string> readLibraryFile(const std::string& path, std::ostream& err) {
    std::string reason;
    auto bytes = readFileBytes(path, &reason);
    if (!bytes) err << "quillmoor: cannot read " << path << ": " << reason << "\n";
    return bytes;
}

/// The text of a library file, or a message on `err` and nullopt when the file cannot
/// be read or is damaged.
std::optional<std::string> readLibraryText(const std::string& path, std::ostream& err) {
    auto bytes = readLibraryFile(path, err);
    if (!bytes) return std::nullopt;
    // Bytes that read fine but do not yield library text are reported as damaged.
    auto text = libraryTextOf(*bytes);
    if (!text) err << "quillmoor: " << path << " is damaged (支持库文件已损坏)\n";
    return text;
}

void printCommand(const LibraryCommand& c, const std::string& indent, std::ostream& out) {
    out << indent << c.name << "\n";
    // The viewer's parameter text stands one parameter a line between line breaks.
    std::string parameters = terminalText(viewerParameterText(c.parameters));
    std::size_t start = 0;
    out << indent << "  参数：\n";
    // Splits on LF and prints each non-empty piece, including a last piece with no trailing LF.
    // For example "a\n\nb" prints "a" and "b". The 参数 heading is printed even when there are no
    // parameters.
    while (start < parameters.size()) {
        std::size_t end = parameters.find('\n', start);
        if (end == std::string::npos) end = parameters.size();
        if (end > start) out << indent << "    " << parameters.substr(start, end - start) << "\n";
        start = end + 1;
    }
    // The return line is always printed; the remark only when it is non-empty.
    out << indent << "  返回值：" << terminalText(viewerReturnText(c.returns)) << "\n";
    if (!c.remark.empty()) out << indent << "  备注：" << terminalText(c.remark) << "\n";
}

}  // namespace

// operands[0] is read without a check, so the caller must pass at least one operand. Patterns are
// compiled only on first use, so a SharedPatterns object can be reused.
int runLibInfo(SharedPatterns& patterns, const Args& operands, std::ostream& out, std::ostream& err) {
    const auto text = readLibraryText(operands[0], err);
    if (!text) return kExitFailure;
    if (!patterns.compiled()) patterns.compile();
    LibraryFile library = ParseLibrary(operands[0], *text, patterns, Utf8::Valid);
    // The output comes in this order: the info text, then the optional group note, then the class
    // groups with their commands, then the method groups, then the constants.
    out << terminalText(viewerInfoText(library));
    if (library.groupsShownOnce) out << "\n" << groupsShownOnceText(library) << "\n";
    out << "\n数据类型\n";
    for (const LibraryGroup& group : library.classGroups) {
        out << "  " << group.name << "\n";
        for (const LibraryCommand* c : library.commandsOf(group)) printCommand(*c, "    ", out);
    }
    for (const LibraryGroup& group : library.methodGroups) {
        out << group.name << "\n";
        for (const LibraryCommand* c : library.commandsOf(group)) printCommand(*c, "  ", out);
    }
    out << "公开常量\n";
    for (const std::string& constant : library.constants) out << "  " << constant << "\n";
    return finish(kExitOk, out, err);
}

int runLibUnpack(const Args& operands, std::ostream& out, std::ostream& err) {
    const auto text = readLibraryText(operands[0], err);
    if (!text) return kExitFailure;
    // The text is written exactly as stored, with no CRLF conversion.
    out << *text;
    return finish(kExitOk, out, err);
}

int runLibPack(const Args& operands, std::ostream& out, std::ostream& err) {
    std::string source, target;
    // "-o" takes the word after it, and a later "-o" replaces an earlier one: "a.lua -o x.qlb -o
    // y.qlb" writes y.qlb. Only the first other word becomes the source; later ones are ignored.
    for (std::size_t i = 0; i < operands.size(); ++i) {
        if (operands[i] == "-o" && i + 1 < operands.size()) target = operands[++i];
        else if (source.empty()) source = operands[i];
    }
    if (source.empty() || target.empty()) {
        err << "usage: quillmoor lib pack SOURCE.lua -o FILE.qlb\n";
        return kExitUsage;
    }
    // The same file under another name or through a link counts too: it is one file.
    struct stat sourceFile {}, targetFile {};
    // When either stat fails (for example, the target does not exist yet), the comparison is
    // skipped and packing goes on.
    if (::stat(source.c_str(), &sourceFile) == 0 && ::stat(target.c_str(), &targetFile) == 0 &&
        sourceFile.st_dev == targetFile.st_dev && sourceFile.st_ino == targetFile.st_ino) {
        err << "quillmoor: 输出文件 " << target << " 就是源文件 " << source
            << "，打包会用支持库覆盖源码；请换一个输出文件\n";
        return kExitFailure;
    }
    auto bytes = readLibraryFile(source, err);
    if (!bytes) return kExitFailure;
    out << outputLine("编译器打开...开始处理编码...", 1) << "\n";
    // Only the conversion, packing and writing are timed, not the reading.
    const auto start = tickCount();
    const std::string text = decodeText(*bytes).text;
    bool exact = true;
    // The GBK bytes are discarded; the call only tells whether every character survives the
    // conversion.
    utf8ToGbk(text, &exact);
    if (!exact) {
        err << "quillmoor: " << source << " holds characters that GBK cannot store\n";
        return kExitFailure;
    }
    std::string reason;
    // Failure is signalled by a non-empty reason, not by the returned bytes.
    const std::string library = MakeLibraryBytes(text, &reason);
    if (!reason.empty()) {
        err << "quillmoor: " << source << ": " << reason << "\n";
        return kExitFailure;
    }
    if (!writeFileAtomic(target, library, &reason)) {
        err << "quillmoor: cannot write " << target << ": " << reason << "\n";
        return kExitFailure;
    }
    out << outputLine("编译成功..输出地址:" + target, 1) << "\n";
    out << outputLine("共耗时:" + secondsText(tickCount() - start) + " 秒", 1) << "\n";
    return finish(kExitOk, out, err);
}

}  // namespace qmr::cli
