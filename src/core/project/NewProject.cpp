// The new-project wizard's logic and templates.
#include "project/NewProject.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>

#include "platform/Codec.h"
#include "platform/Files.h"
#include "platform/Ini.h"
#include "platform/TimeText.h"
#include "project/Project.h"
#include "script/ScriptText.h"
#include "settings/ProgramSettings.h"

namespace qmr {
namespace {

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
    std::string filled = replaceEvery(std::string(text), "XXXXXXXX", DateTimeText(now));
    return replaceEvery(std::move(filled), "QQQQQQQQ", user);
}

std::string templateUserName() {
    for (const char* name : {"USERNAME", "USER"})
        if (const char* value = std::getenv(name); value && *value) return value;
    return {};
}

NewProjectPlan planNewProject(int listItem, std::string_view nameBox, std::string_view pathBox) {
    NewProjectPlan plan;
    if (listItem != 0 && listItem != 1) return plan;
    plan.type = listItem == 0 ? kGameProject : kLibraryProject;
    plan.name = std::string(trimSpaces(nameBox));
    std::string path(trimSpaces(pathBox));
    plan.outcome = NewProjectPlan::Message;
    if (path.empty()) {
        plan.message = "未指定工程路径!";
        return plan;
    }
    if (plan.name.empty()) {
        plan.message = "工程名称不能为空!";
        return plan;
    }
    if (plan.name == "." || plan.name == ".." || plan.name.find('/') != std::string::npos ||
        plan.name.find('\\') != std::string::npos) {
        plan.message = "工程名称不能包含路径分隔符“/”“\\”，也不能是“.”或“..”!";
        return plan;
    }
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    plan.folder = (path == "/" ? path : path + "/") + plan.name;
    plan.outcome = NewProjectPlan::Ready;
    return plan;
}

bool removeProjectFolder(const std::string& folder, const std::string& programFolder) {
    namespace fs = std::filesystem;
    std::error_code ec;
    const fs::path target = fs::weakly_canonical(fs::path(folder), ec);
    if (ec || target.empty()) return false;
    struct stat st {};
    // A symbolic link named as the project folder is not followed: only the link would go.
    if (::lstat(folder.c_str(), &st) != 0) return false;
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
    if (target == target.root_path() || holds("/")) return false;
    if (const char* home = std::getenv("HOME"); home && *home && holds(home)) return false;
    if (!programFolder.empty() && holds(programFolder)) return false;
    // remove_all never follows symbolic links inside the folder; it removes the links.
    fs::remove_all(fs::path(folder), ec);
    return !ec;
}

bool writeNewProject(const NewProjectPlan& plan, const std::tm& now, std::string_view user) {
    if (plan.outcome != NewProjectPlan::Ready) return false;
    if (::mkdir(plan.folder.c_str(), 0755) != 0) return false;
    const std::string file = projectFilePath(plan.folder);
    bool ok = writeIni(file, kConfigSection, project_key::Name, plan.name);
    ok = ok && writeIni(file, kConfigSection, project_key::Type, std::to_string(plan.type));
    const bool game = plan.type == kGameProject;
    ok = ok && writeIni(file, kConfigSection, project_key::Entry, game ? "Game.lua" : "Qlb.lua");
    if (game) ok = ok && writeIni(file, kConfigSection, project_key::Libraries, "core.qlb$");
    const std::string text = FillTemplate(game ? gameTemplate() : libraryTemplate(), now, user);
    ok = ok && writeFileAtomic(plan.folder + (game ? "/Game.lua" : "/Qlb.lua"), utf8ToGbk(text));
    return ok;
}

}  // namespace qmr
