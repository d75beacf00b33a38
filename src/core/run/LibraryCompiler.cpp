// The library compiler once its check has passed.
#include "run/LibraryCompiler.h"

#include "library/LibraryFormat.h"
#include "platform/TimeText.h"
#include "shared/Codec.h"
#include "shared/Files.h"

namespace qmr {

bool compileLibraryText(std::string_view text, const std::function<std::string()>& choosePath,
                        const OutputSink& out) {
    out("编译器打开...开始处理编码...", kOutputCompile);
    // elapsed is taken before choosePath runs, so only encoding and building are timed.
    const std::int64_t start = tickCount();
    std::string bytes;
    // Empty text skips both checks and leaves bytes empty.
    if (!text.empty()) {
        // The library is stored as GBK: a character it cannot hold would be lost silently.
        bool exact = true;
        // The converted text is discarded: only the exact flag is used, and MakeLibraryBytes takes
        // the UTF-8 text.
        utf8ToGbk(text, &exact);
        if (!exact) {
            out("编译失败..代码中有GBK编码无法保存的字符", kOutputCompile);
            return false;
        }
        std::string reason;
        bytes = MakeLibraryBytes(text, &reason);
        // Failure shows as a non-empty reason, not through the returned bytes.
        if (!reason.empty()) {
            out("编译失败.." + reason, kOutputCompile);
            return false;
        }
    }
    const std::int64_t elapsed = tickCount() - start;
    // The path is asked for only after the bytes are built, so the dialog never opens for text
    // that fails to compile.
    const std::string path = choosePath();
    if (path.empty()) {
        out("编译失败..用户放弃...", kOutputCompile);
        return false;
    }
    std::string reason;
    if (!writeFileAtomic(path, bytes, &reason)) {
        out("编译失败..无法写出 " + path + " : " + reason, kOutputCompile);
        return false;
    }
    out("编译成功..输出地址:" + path, kOutputCompile);
    out("共耗时:" + secondsText(elapsed) + " 秒", kOutputCompile);
    return true;
}

}  // namespace qmr
