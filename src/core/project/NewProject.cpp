// The new-project wizard's logic and templates.
#include "project/NewProject.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <utility>
#include <vector>

#include "platform/Ini.h"
#include "platform/TimeText.h"
#include "project/Project.h"
#include "script/ScriptText.h"
#include "settings/ProgramSettings.h"
#include "shared/Codec.h"
#include "shared/Files.h"

namespace qmr {
namespace {

// Lines are joined by CR LF, with no line break after the last one.
std::string joinLines(std::initializer_list<std::string_view> lines) {
    std::string text;
    bool first = true;
    for (std::string_view line : lines) {
        if (!first) text += "\r\n";
        text += line;
        first = false;
    }
    return text;
}

std::string replaceEvery(std::string text, std::string_view from, std::string_view to) {
    for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
    return text;
}

}  // namespace

std::string gameTemplate() {
    // "QQQQQQQQ" (the author) and "XXXXXXXX" (the time) are placeholders that `FillTemplate`
    // fills.
    return joinLines({
        "--创建作者：QQQQQQQQ    创建时间：XXXXXXXX",
        "",
        "函数 入口()",
        "b=KEL引擎.创建(\"创建一个游戏窗口\",800,600,32,60,真,假,假,假)--首先必须创建一个KEL引擎对象，否则无法运行游戏程序",
        "--引擎创建时简化写法：KEL引擎.创建()，所有参数均可以省略，而是用默认值",
        "",
        "",
        "b:启动()--创建引擎完毕后，即可启动引擎。在启动和创建命令之间的区域为创建游戏所需要的各种变量、数据等。",
        "结束",
        "",
        "",
        "函数 更新游戏() --这一部分是游戏的逻辑更新部分，就是用于计算人物、技能、特效的相关参数",
        "",
        "返回 假",
        "结束",
        "",
        "",
        "函数 显示游戏() --这一部分是游戏的显示部分，将 更新游戏() 部分中计算的各种参数显示到电脑屏幕上",
        "b:渲染开始()",
        "b:清屏(颜色_暗岩蓝)",
        "",
        "b:渲染结束()",
        "结束",
    });
}

std::string libraryTemplate() {
    // "\\n" puts a backslash and "n" into the text: the line-break mark of the library information
    // line, as the template's own comment says, not a real line break.
    const std::string line6 = "--&标准支持库&1.0&作者：Veltrane\\n网站：" + std::string(kTemplateWebAddress) +
                              "\\nQQ交流群：" + std::string(kTemplateGroupNumber);
    return joinLines({
        "--[[",
        "创建作者：QQQQQQQQ    创建时间：XXXXXXXX",
        "",
        "s 文本型 | i 数值型 | b 逻辑型 | n 空参数 / 无返回值  | t 数组型  | ○可空标志",
        "--库信息：库名&版本&备注。\\n为换行符  &为分隔符",
        line6,
        "",
        "--类型：0方法，1类，2常量 | 类名 / 方法名 / 常量名 | 命令名 / 常量值  *为分隔符",
        "",
        "--*0*公开方法*比大小*f参数一,f参数二*i返回较大的值*比较两个参数中较大的值。方法的写法参照下面的例子",
        "--*1*怪物类*创建怪物*i位置x,i位置y,s怪物名,i攻击力,i防御力*i返回怪物句柄*创建一个怪物类。类的写法参照下面的例子",
        "--*2*常量归属*常量名*10000000",
        "",
        "函数 比大小(a,b)",
        "\t如果 a > b 则",
        "\t\t返回 a",
        "\t否则",
        "\t\t返回 b",
        "\t结束",
        "结束",
        "",
        "--类模板",
        "怪物类=class()",
        "",
        "函数 怪物类:new(怪物名,攻击力,防御力) 类创建的第一个标志必须是new，其他函数名只要不予标准支持库的方法名相同都可以，这个new类似于C++中的new",
        "",
        "\tself.怪物名=怪物名   self表示类本身，self.怪物名 表示这个类中 怪物名这个变量",
        "\tself.攻击力=攻击力",
        "\tself.防御力=防御力",
        "",
        "结束",
        "",
        "",
        "函数 怪物类:显示(位置x,位置y)",
        "",
        "\t怪物类.x,怪物类.y=位置x,位置y",
        "结束",
        "",
        "--]]",
    });
}

std::string FillTemplate(std::string_view text, const std::tm& now, std::string_view user) {
    // The time is filled in before the user, so a user name holding "XXXXXXXX" stays as it is.
    std::string filled = replaceEvery(std::string(text), "XXXXXXXX", DateTimeText(now));
    return replaceEvery(std::move(filled), "QQQQQQQQ", user);
}

std::string templateUserName() {
    // USERNAME is tried first, then USER; an empty value counts as missing, and "" comes back when
    // neither has a value.
    for (const char* name : {"USERNAME", "USER"})
        if (const char* value = std::getenv(name); value && *value) return value;
    return {};
}

NewProjectPlan planNewProject(int listItem, std::string_view nameBox, std::string_view pathBox) {
    NewProjectPlan plan;
    // Item 0 is a game and 1 a library; 2 has its own message, and any other value (for instance
    // none chosen) asks for a choice.
    if (listItem != 0 && listItem != 1) {
        plan.outcome = NewProjectPlan::Message;
        plan.message = listItem == 2 ? "暂不能创建“界面布局”工程，请选择“游戏项目”或“支持库”" : "请先选择工程类型";
        return plan;
    }
    plan.type = listItem == 0 ? ProjectType::Game : ProjectType::Library;
    plan.name = std::string(trimSpaces(nameBox));
    std::string path(trimSpaces(pathBox));
    // The outcome is set to Message before the checks, so every early return carries a message.
    plan.outcome = NewProjectPlan::Message;
    if (path.empty()) {
        plan.message = "未指定工程路径!";
        return plan;
    }
    if (plan.name.empty()) {
        plan.message = "工程名称不能为空!";
        return plan;
    }
    // The name becomes a single part of the folder path, so a separator or a dot name would put
    // the project somewhere else.
    if (plan.name == "." || plan.name == ".." || plan.name.find('/') != std::string::npos ||
        plan.name.find('\\') != std::string::npos) {
        plan.message = "工程名称不能包含路径分隔符“/”“\\”，也不能是“.”或“..”!";
        return plan;
    }
    if (std::any_of(plan.name.begin(), plan.name.end(),
                    [](char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7F; })) {
        plan.message = "工程名称不能包含换行符、制表符等控制字符!";
        return plan;
    }
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    plan.parent = path;
    plan.folder = (path == "/" ? path : path + "/") + plan.name;
    plan.outcome = NewProjectPlan::Ready;
    return plan;
}

namespace {

// Always false, so callers can return its result directly.
bool setMessage(std::string* message, std::string text) {
    if (message) *message = std::move(text);
    return false;
}

std::string cannotRemoveText(const std::string& path, int errorNumber) {
    return "该目录中有不能删除的内容，不能覆盖：" + path + "（" + systemErrorText(errorNumber) + "）";
}

/// True when `folder` is the file-system root, the home folder or the program folder,
/// or holds one of them.
bool isProtected(const std::string& folder, const std::string& programFolder) {
    namespace fs = std::filesystem;
    std::error_code ec;
    // weakly_canonical resolves symbolic links and "." and ".." in the part of the path that
    // exists; a failure or an empty result refuses the folder as protected.
    const fs::path target = fs::weakly_canonical(fs::path(folder), ec);
    if (ec || target.empty()) return true;
    auto holds = [&](const fs::path& protectedPath) {
        std::error_code e;
        const fs::path p = fs::weakly_canonical(protectedPath, e);
        if (e || p.empty()) return false;
        // The target is the protected folder or one of its parents.
        auto t = target.begin(), q = p.begin();
        for (; t != target.end() && q != p.end(); ++t, ++q)
            if (*t != *q) return false;
        return t == target.end();
    };
    if (target == target.root_path() || holds("/")) return true;
    if (const char* home = std::getenv("HOME"); home && *home && holds(home)) return true;
    return !programFolder.empty() && holds(programFolder);
}

/// Reads the type, owner, mode and attributes of `path` itself; 0 or an errno value.
int statEntry(const std::string& path, struct statx& info) {
    // AT_SYMLINK_NOFOLLOW describes a link itself, not what it points to, so a link is never
    // walked into.
    return ::statx(AT_FDCWD, path.c_str(), AT_SYMLINK_NOFOLLOW, STATX_TYPE | STATX_MODE | STATX_UID, &info) == 0
               ? 0
               : errno;
}

bool isMountRoot(const struct statx& info) {
    // The attribute counts only where the mask says the kernel reports it; otherwise the folder is
    // not taken for a mount root.
    return (info.stx_attributes_mask & STATX_ATTR_MOUNT_ROOT) && (info.stx_attributes & STATX_ATTR_MOUNT_ROOT);
}

/// "" when this process can remove the folder `top` with everything in it, else what
/// stops it. Walks the tree without recursion and with one folder open at a time, so
/// deep trees neither overflow the stack nor run out of file handles.
std::string removalRefusal(const std::string& top, const struct statx& topInfo) {
    // The superuser may remove others' entries from a sticky folder.
    const bool superuser = ::geteuid() == 0;
    // A stack of folders still to check, each with its own statx for the sticky-bit check;
    // `topInfo` gives the device every entry must share.
    std::vector<std::pair<std::string, struct statx>> folders{{top, topInfo}};
    while (!folders.empty()) {
        const auto [folder, info] = std::move(folders.back());
        folders.pop_back();
        DIR* dir = ::opendir(folder.c_str());
        if (!dir) return cannotRemoveText(folder, errno);
        std::string refusal;
        // The right to write and search a folder is checked once, at its first entry, since only
        // removing an entry needs it.
        bool mayChange = false;  // an empty folder goes without the right to change it
        for (;;) {
            // An entry the listing failed to give could not be checked.
            errno = 0;
            const dirent* entry = ::readdir(dir);
            if (!entry) {
                if (errno) refusal = cannotRemoveText(folder, errno);
                break;
            }
            const std::string_view name = entry->d_name;
            if (name == "." || name == "..") continue;
            const std::string path = folder + "/" + std::string(name);
            if (!mayChange && ::faccessat(AT_FDCWD, folder.c_str(), W_OK | X_OK, AT_EACCESS) != 0) {
                refusal = cannotRemoveText(path, errno);
                break;
            }
            mayChange = true;
            struct statx e {};
            if (int failure = statEntry(path, e)) {
                refusal = cannotRemoveText(path, failure);
                break;
            }
            // Removing across a mount would delete another file system's files.
            if (isMountRoot(e) || e.stx_dev_major != topInfo.stx_dev_major ||
                e.stx_dev_minor != topInfo.stx_dev_minor) {
                refusal = "该目录中挂载了其他文件系统，不能覆盖：" + path;
                break;
            }
            // Immutable and append-only entries cannot be removed, even by the superuser.
            if (e.stx_attributes & (STATX_ATTR_IMMUTABLE | STATX_ATTR_APPEND)) {
                refusal = cannotRemoveText(path, EPERM);
                break;
            }
            // In a sticky folder, only the superuser, the entry's owner or the folder's owner may
            // remove the entry.
            if ((info.stx_mode & S_ISVTX) && !superuser && e.stx_uid != ::geteuid() && info.stx_uid != ::geteuid()) {
                refusal = cannotRemoveText(path, EPERM);
                break;
            }
            // Only real folders go on the stack; a link to a folder stays a plain entry because
            // its own type was read.
            if (S_ISDIR(e.stx_mode)) folders.emplace_back(path, e);
        }
        ::closedir(dir);
        // The folder is closed before any refusal is returned, and subfolders are opened only
        // after it, so one folder is open at a time.
        if (!refusal.empty()) return refusal;
    }
    return {};
}

/// True when `folder` has no entries; false (with `failure` set) when it cannot be listed.
bool isEmptyFolder(const std::string& folder, int& failure) {
    failure = 0;
    DIR* dir = ::opendir(folder.c_str());
    if (!dir) {
        failure = errno;
        return false;
    }
    bool empty = true;
    // Reading stops at the first entry other than "." and "..".
    while (dirent* entry = ::readdir(dir)) {
        const std::string_view name = entry->d_name;
        if (name != "." && name != "..") {
            empty = false;
            break;
        }
    }
    ::closedir(dir);
    return empty;
}

}  // namespace

std::string replaceRefusal(const std::string& folder, const std::string& programFolder) {
    struct statx info {};
    // A folder that is not there is no obstacle: "" lets the caller create it.
    if (int failure = statEntry(folder, info))
        return failure == ENOENT ? std::string()
                                 : "该目录不能被覆盖：" + folder + "（" + systemErrorText(failure) + "）";
    // A symbolic link is refused even when it points at a folder, because the link itself was
    // examined.
    if (S_ISLNK(info.stx_mode)) return "该位置是一个符号链接，不能覆盖：" + folder;
    if (!S_ISDIR(info.stx_mode)) return "该位置不是目录，不能覆盖：" + folder;
    if (isProtected(folder, programFolder) || isMountRoot(info)) return "该目录不能被覆盖：" + folder;
    struct stat file {};
    // The project file must be a regular file itself; a link of that name does not make the folder
    // a project.
    const bool project = ::lstat(projectFilePath(folder).c_str(), &file) == 0 && S_ISREG(file.st_mode);
    int failure = 0;
    // A folder without a project file is accepted only when it is empty.
    if (!project && !isEmptyFolder(folder, failure)) {
        if (failure) return "该目录不能被覆盖：" + folder + "（" + systemErrorText(failure) + "）";
        return "该目录不是工程目录（没有 " + std::string(kProjectFileName) + "），也不是空目录，不能覆盖：" + folder;
    }
    // Moving the folder aside needs the right to change its parent.
    const std::string parent = folderOf(folder).empty() ? std::string(".") : folderOf(folder);
    struct statx parentInfo {};
    if (int e = statEntry(parent, parentInfo)) return "该目录不能被覆盖：" + folder + "（" + systemErrorText(e) + "）";
    int denied = ::faccessat(AT_FDCWD, parent.c_str(), W_OK | X_OK, AT_EACCESS) != 0 ? errno : 0;
    // A sticky parent also needs the superuser or the owner of the parent or of the folder.
    if (!denied && (parentInfo.stx_mode & S_ISVTX) && ::geteuid() != 0 && parentInfo.stx_uid != ::geteuid() &&
        info.stx_uid != ::geteuid())
        denied = EPERM;
    if (denied) return "该目录不能被覆盖：" + folder + "（" + systemErrorText(denied) + "）";
    // Last, the whole tree must be removable, so the old folder can go once the new project is
    // written.
    return removalRefusal(folder, info);
}

std::string prepareProjectParent(const std::string& parent, const std::string& documentsFolder) {
    // An existing folder needs nothing.
    if (isDirectory(parent)) return {};
    if (pathExists(parent)) return "工程路径不是目录：" + parent;
    std::string documents = documentsFolder;
    while (documents.size() > 1 && documents.back() == '/') documents.pop_back();
    // The documents folder is the user's own: it is made when the desktop has not made it
    // yet. A folder the user typed that is not there is more likely a slip of the keyboard.
    if (documents.empty() || parent != documents) return "工程路径不存在：" + parent + "，请检查！";
    if (const int failure = createFolders(parent))
        return "无法创建文档目录 " + parent + "：" + systemErrorText(failure);
    return {};
}

bool writeNewProject(const NewProjectPlan& plan, const std::tm& now, std::string_view user, std::string* message) {
    if (plan.outcome != NewProjectPlan::Ready) return false;
    // mkdir fails on an existing name, so nothing is written into a folder that was already there;
    // the 0755 mode is still reduced by the umask.
    if (::mkdir(plan.folder.c_str(), 0755) != 0)
        return setMessage(message, "无法创建工程目录 " + plan.folder + "：" + systemErrorText(errno));
    const std::string file = projectFilePath(plan.folder);
    const bool game = plan.type == ProjectType::Game;
    // `failed` names the file that a failure message reports: first the project file, then the
    // script.
    std::string reason, failed = file;
    // The chain stops at the first failed write, whose reason stays in `reason`; library projects
    // get no library list.
    bool ok = writeIni(file, kConfigSection, project_key::Name, plan.name, &reason) &&
              writeIni(file, kConfigSection, project_key::Type, projectTypeText(plan.type), &reason) &&
              writeIni(file, kConfigSection, project_key::Entry, game ? "Game.lua" : "Qlb.lua", &reason) &&
              (!game || writeIni(file, kConfigSection, project_key::Libraries, "core.qlb$", &reason));
    if (ok) {
        failed = plan.folder + (game ? "/Game.lua" : "/Qlb.lua");
        const std::string text = FillTemplate(game ? gameTemplate() : libraryTemplate(), now, user);
        // The script text is stored GBK-encoded.
        ok = writeFileAtomic(failed, utf8ToGbk(text), &reason);
    }
    if (!ok) {
        // The folder was made just now and holds only what was written here.
        std::error_code ignored;
        std::filesystem::remove_all(plan.folder, ignored);
        return setMessage(message, "无法写入 " + failed + "：" + reason);
    }
    return true;
}

bool replaceWithNewProject(const NewProjectPlan& plan, const std::tm& now, std::string_view user,
                           const std::string& programFolder, std::string* message) {
    // The message is cleared first, so on success it stays empty unless the old folder was left
    // behind.
    if (message) message->clear();
    if (plan.outcome != NewProjectPlan::Ready) return false;
    if (std::string refusal = replaceRefusal(plan.folder, programFolder); !refusal.empty())
        return setMessage(message, refusal);
    // With nothing at the place, this is a plain creation.
    if (!pathExists(plan.folder)) return writeNewProject(plan, now, user, message);
    // A hidden name in the same parent: the move stays on one file system and is one rename.
    static std::atomic<unsigned> counter{0};
    std::string aside;
    int failure = EEXIST;
    for (int attempt = 0; attempt < 100 && failure == EEXIST; ++attempt) {
        aside = folderOf(plan.folder) + ".qmr-replaced-" + std::to_string(::getpid()) + "-" +
                std::to_string(counter++);
        // RENAME_NOREPLACE never overwrites: a taken name gives EEXIST and another try, up to 100
        // in all.
        failure = ::renameat2(AT_FDCWD, plan.folder.c_str(), AT_FDCWD, aside.c_str(), RENAME_NOREPLACE) == 0
                      ? 0
                      : errno;
    }
    if (failure)
        return setMessage(message, "该目录不能被覆盖：" + plan.folder + "（" + systemErrorText(failure) + "）");
    if (!writeNewProject(plan, now, user, message)) {
        ::rename(aside.c_str(), plan.folder.c_str());
        return false;
    }
    std::error_code ec;
    std::filesystem::remove_all(aside, ec);
    // The new project is in place, so the result is still true; the message only reports what of
    // the old folder is left.
    if (ec) setMessage(message, "旧的工程目录未能全部删除，剩余部分在：" + aside + "（" + systemErrorText(ec.value()) + "）");
    return true;
}

}  // namespace qmr
