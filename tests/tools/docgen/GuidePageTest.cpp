// The guide's pages: navigation, which page explains a command, pages filled in from example projects.
#include "GuidePage.h"

#include <gtest/gtest.h>

#include <set>
#include <sstream>
#include <utility>

#include "LibraryReference.h"
#include "shared/Files.h"
#include "support/TempProgramFolder.h"

namespace qmr {
namespace {

// Counts matches that do not overlap, because the search resumes after the end of each match; for
// example, "aaaa" holds "aa" twice.
std::size_t occurrences(const std::string& text, const std::string& what) {
    std::size_t n = 0;
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + what.size())) ++n;
    return n;
}

TEST(GuidePage, NavigationLinksEveryTopicAndMarksTheCurrentOne) {
    const std::string nav = guideNavigationHtml("guide-sound.html");
    // Every topic file is expected exactly once in the navigation, except "guide.html", which is
    // expected twice.
    for (const GuideTopic& t : kGuideTopics)
        EXPECT_EQ(occurrences(nav, "href=\"" + std::string(t.file) + "\""), t.file == "guide.html" ? 2u : 1u) << t.file;
    // Only the page being shown carries aria-current, and its link also gets class "current" and
    // keeps its label.
    EXPECT_EQ(occurrences(nav, "aria-current"), 1u);
    EXPECT_NE(nav.find("<a href=\"guide-sound.html\" class=\"current\" aria-current=\"page\">声音</a>"), std::string::npos);
    // Besides the topics, the navigation links the reference page and the index.
    EXPECT_NE(nav.find("href=\"reference.html\""), std::string::npos);
    EXPECT_NE(nav.find("href=\"index.html\""), std::string::npos);
    // A file that is not a topic, such as "index.html", gets navigation with no current marker at
    // all.
    EXPECT_EQ(guideNavigationHtml("index.html").find("aria-current"), std::string::npos);
}

TEST(GuidePage, TopicOfACommand) {
    struct Case {
        const char* group;
        const char* command;
        const char* file;  // nullptr: no page explains it
    };
    // The cases show the rules: some groups map to a page whole, such as sound, saving and random
    // numbers; some map command by command, such as KEL引擎, 基础命令 and 事件. Leftover KEL引擎 commands
    // fall back to "guide.html", while a leftover 基础命令 command, an unknown class or an empty group
    // gets nullptr.
    const Case cases[] = {
        {"图片", "缩放显示", "guide-pictures.html"},  // the class decides, whatever the name says
        {"动画", "创建", "guide-pictures.html"},
        {"音效", "播放", "guide-sound.html"},
        {"音乐", "暂停", "guide-sound.html"},
        {"音乐", "渐出停止", "guide-sound.html"},
        {"音乐", "当前位置", "guide-sound.html"},
        {"声音实例", "置音调", "guide-sound.html"},
        {"事件", "关闭窗口事件", "guide-keys.html"},
        {"事件", "手柄按下事件", "guide-keys.html"},
        {"输入框", "是否确认", "guide-keys.html"},
        {"KEL引擎", "手柄摇杆", "guide-keys.html"},
        {"KEL引擎", "手柄数量", "guide-keys.html"},
        {"存档", "写", "guide-saving.html"},
        {"存档", "目录", "guide-saving.html"},
        {"文件", "读资源", "guide-saving.html"},
        {"随机数生成器", "打乱", "guide-random.html"},
        {"基础命令", "取随机数", "guide-random.html"},
        {"基础命令", "取噪声", "guide-random.html"},
        {"基础命令", "取颜色分量", "guide-graphics.html"},
        {"画布", "创建", "guide-camera.html"},
        {"KEL引擎", "按键按住", "guide-keys.html"},
        {"KEL引擎", "鼠标滚轮", "guide-keys.html"},
        {"KEL引擎", "取输入文字", "guide-keys.html"},
        {"KEL引擎", "画多边形", "guide-graphics.html"},
        {"KEL引擎", "写字排版", "guide-graphics.html"},
        {"KEL引擎", "清屏", "guide-graphics.html"},
        {"KEL引擎", "置画布", "guide-camera.html"},
        {"KEL引擎", "缩放", "guide-camera.html"},
        {"KEL引擎", "屏幕到世界", "guide-camera.html"},
        {"KEL引擎", "启动", "guide.html"},  // the rest of the engine: the first game's page
        {"随机数生成器", "创建", "guide-random.html"},
        {"精灵", "创建", nullptr},  // a class no rule names
        {"基础命令", "取颜色", "guide-graphics.html"},
        {"基础命令", "到文本", nullptr},
        {"", "打印", nullptr},
    };
    for (const Case& c : cases) {
        const GuideTopic* topic = guideTopicOf(c.group, c.command);
        if (!c.file) {
            EXPECT_EQ(topic, nullptr) << c.group << ":" << c.command;
        } else {
            // ASSERT_NE ends the test on failure, so topic->file is only read when the topic is
            // not null.
            ASSERT_NE(topic, nullptr) << c.group << ":" << c.command;
            EXPECT_EQ(topic->file, c.file) << c.group << ":" << c.command;
        }
    }
}

TEST(GuidePage, MarkersAreFilledFromTheExampleProjects) {
    test::TempProgramFolder dir;
    // The script has CR LF endings, all four characters that need escaping and trailing blank
    // lines, so one page covers both escaping and trimming.
    dir.write("examples/demo/draw/Game.lua", "如果 a < b 且 c > \"d\" & e 则\r\n    打印(1)\r\n结束\n\n");
    // The page holds a navigation marker, an ordinary comment that must pass through unchanged, an
    // indented example marker on its own line, a screenshot marker, and an example marker inside a
    // paragraph.
    const std::string page = "<body>\n<!--导航-->\n<!-- an ordinary comment -->\n  <!--例子 demo/draw-->\n"
                             "<!--画面 demo/draw-->\n<p>x <!--例子 demo/draw--> y</p>\n</body>\n";
    std::string error;
    const auto html = assembleGuidePage(page, "guide-keys.html", dir.file("examples"), error);
    ASSERT_TRUE(html) << error;
    // The navigation marker is replaced by exactly what guideNavigationHtml gives for the page's
    // own file name.
    EXPECT_NE(html->find(guideNavigationHtml("guide-keys.html")), std::string::npos);
    EXPECT_NE(html->find("<!-- an ordinary comment -->\n"), std::string::npos);
    // The script as it is, escaped, without its trailing blank lines or carriage returns.
    EXPECT_NE(html->find("<pre>如果 a &lt; b 且 c &gt; &quot;d&quot; &amp; e 则\n    打印(1)\n结束</pre>"),
              std::string::npos);
    // The screenshot marker becomes an image under "guide-images", named by joining the example's
    // two path parts with "-", as guideScreenshotFile gives.
    EXPECT_NE(html->find("<img src=\"guide-images/demo-draw.png\""), std::string::npos);
    EXPECT_EQ(guideScreenshotFile("demo/draw"), "guide-images/demo-draw.png");
    // A marker inside other text is not one.
    EXPECT_NE(html->find("<p>x <!--例子 demo/draw--> y</p>"), std::string::npos);
}

TEST(GuidePage, BadMarkersNameTheirLine) {
    test::TempProgramFolder dir;
    // Each marker is put on the second line, after "<p>", so every message must begin with "第 2
    // 行". Arguments are refused when they name a single part, climb with "..", have three parts,
    // or are given to the navigation marker at all.
    const struct {
        const char* marker;
        const char* message;
    } cases[] = {
        {"<!--例子 demo/missing-->", "第 2 行：读不到例子的脚本 "},
        {"<!--例子 demo-->", "第 2 行：标记 <!--例子 demo--> 的参数不对"},
        {"<!--画面 ../demo/x-->", "第 2 行：标记 <!--画面 ../demo/x--> 的参数不对"},
        {"<!--例子 demo/a/b-->", "第 2 行：标记 <!--例子 demo/a/b--> 的参数不对"},
        {"<!--导航 guide.html-->", "第 2 行：标记 <!--导航 guide.html--> 的参数不对"},
    };
    for (const auto& c : cases) {
        std::string error;
        EXPECT_FALSE(assembleGuidePage(std::string("<p>\n") + c.marker + "\n", "guide.html", dir.file("examples"), error))
            << c.marker;
        // rfind(message, 0) == 0 holds only when error starts with the message, so whatever
        // follows the message, such as text after "脚本 ", is not compared.
        EXPECT_EQ(error.rfind(c.message, 0), 0u) << error;
    }
}

TEST(GuidePage, WritingAPageKeepsTheOldOneOnFailure) {
    test::TempProgramFolder dir;
    dir.write("examples/a/b/Game.lua", "打印(1)\n");
    dir.write("good.html", "<!--例子 a/b-->\n");
    dir.write("bad.html", "<!--例子 a/missing-->\n");
    std::ostringstream err;
    // The first call writes guide.html from a good source page. The second, failing, call must
    // leave those bytes unchanged.
    ASSERT_TRUE(writeGuidePage(dir.file("good.html"), dir.file("examples"), dir.file("guide.html"), err)) << err.str();
    const std::string written = dir.read("guide.html");
    EXPECT_NE(written.find("<pre>打印(1)</pre>"), std::string::npos);
    EXPECT_FALSE(writeGuidePage(dir.file("bad.html"), dir.file("examples"), dir.file("guide.html"), err));
    // The error names the source page's file and then the marker's line, here "第 1 行", since the
    // marker opens bad.html.
    EXPECT_NE(err.str().find("bad.html: 第 1 行：读不到例子的脚本"), std::string::npos) << err.str();
    EXPECT_EQ(dir.read("guide.html"), written);
    // A source page that does not exist also makes writeGuidePage fail.
    EXPECT_FALSE(writeGuidePage(dir.file("none.html"), dir.file("examples"), dir.file("x.html"), err));
}

TEST(GuidePage, TheReferenceLinksCommandsToTheirPages) {
    test::TempProgramFolder dir;
    std::ostringstream err;
    ASSERT_TRUE(writeLibraryReference(std::string(QMR_SOURCE_DIR) + "/resources/lib/core.lua", dir.file("r.html"), err));
    const std::string page = dir.read("r.html");
    // Finds a command's heading by the start of its signature and returns the href of the "入门讲解"
    // link inside the same block, which runs up to the next "</div>". It gives "" when the block
    // has no such link and "(no command)" when the heading is absent, so the two failures show
    // different values.
    auto linkAfter = [&page](const std::string& signature) {
        const std::size_t at = page.find("<h4><code>" + signature);
        if (at == std::string::npos) return std::string("(no command)");
        const std::size_t end = page.find("</div>", at);
        const std::size_t link = page.find("入门讲解：<a href=\"", at);
        if (link == std::string::npos || link > end) return std::string();
        const std::size_t from = link + std::string("入门讲解：<a href=\"").size();
        return page.substr(from, page.find('"', from) - from);
    };
    EXPECT_EQ(linkAfter("按键按住("), "guide-keys.html");
    EXPECT_EQ(linkAfter("画多边形("), "guide-graphics.html");
    EXPECT_EQ(linkAfter("平移("), "guide-camera.html");
    // This signature runs on into the description, so that it picks out the 载入 heading whose text
    // begins "载入一张图片".
    EXPECT_EQ(linkAfter("载入(文件名)</code></h4>\n<p>载入一张图片"), "guide-pictures.html");
    EXPECT_EQ(linkAfter("取颜色("), "guide-graphics.html");
    const std::pair<const char*, const char*> newer[] = {
        {"关闭窗口事件(", "guide-keys.html"}, {"鼠标按下事件(", "guide-keys.html"},
        {"手柄摇杆(", "guide-keys.html"},     {"是否确认(", "guide-keys.html"},
        {"置音调(", "guide-sound.html"},      {"渐出停止(", "guide-sound.html"},
        {"写(名称", "guide-saving.html"},     {"读资源(", "guide-saving.html"},
        {"打乱(", "guide-random.html"},       {"取噪声(", "guide-random.html"},
        {"取随机数(", "guide-random.html"},
    };
    for (const auto& [signature, file] : newer) EXPECT_EQ(linkAfter(signature), file) << signature;
    // 到文本 has a heading but no topic, so the result is "" rather than "(no command)".
    EXPECT_EQ(linkAfter("到文本("), "");
    EXPECT_NE(page.find("<a href=\"guide.html\">墨羽入门</a>"), std::string::npos);
}

/// A line of code as compared with the sample: without its comment, runs of blanks as one.
std::string codeOf(std::string_view line) {
    std::string code;
    // Cuts the line at the first "--" anywhere in it. Blanks before the first kept character are
    // dropped, and each run of spaces, tabs or CRs becomes one space. For example, "  x  =\t1 --
    // note" gives "x = 1", after the trailing space is removed.
    for (std::size_t i = 0; i < line.size() && line.substr(i, 2) != "--"; ++i) {
        const bool blank = line[i] == ' ' || line[i] == '\t' || line[i] == '\r';
        if (!blank) code.push_back(line[i]);
        else if (!code.empty() && code.back() != ' ') code.push_back(' ');
    }
    while (!code.empty() && code.back() == ' ') code.pop_back();
    return code;
}

TEST(GuidePage, CameraExcerptsAreTheSamplesOwnLines) {
    // The camera page walks through the sample "卷轴地图" in excerpts: every line shown, except
    // those that leave something out ("…"), must still be a line of the sample's script.
    const auto page = readFileBytes(std::string(QMR_SOURCE_DIR) + "/resources/docs/guide-camera.html");
    const auto sample = readFileBytes(std::string(QMR_SOURCE_DIR) + "/resources/samples/卷轴地图/Game.lua");
    ASSERT_TRUE(page && sample);
    std::set<std::string> sampleLines;
    for (std::size_t at = 0; at < sample->size();) {
        // find gives npos on the last line when it has no newline, and min turns that into the end
        // of the script, so that line is still taken.
        const std::size_t end = std::min(sample->find('\n', at), sample->size());
        sampleLines.insert(codeOf(std::string_view(*sample).substr(at, end - at)));
        at = end + 1;
    }
    std::size_t checked = 0;
    const std::string open = "<pre class=\"excerpt\">";
    // Each block runs from just after the opening tag to the next "</pre>". Moving "at" past the
    // tag makes the next search start inside this block, so the same block is not found again.
    for (std::size_t at = page->find(open); at != std::string::npos; at = page->find(open, at)) {
        at += open.size();
        std::string block = page->substr(at, page->find("</pre>", at) - at);
        // The entities are decoded back so excerpt lines compare with the raw script. "&amp;"
        // comes last so that "&amp;lt;" ends as the text "&lt;" and not as "<".
        for (const auto& [entity, text] : {std::pair<std::string, std::string>{"&lt;", "<"}, {"&gt;", ">"},
                                           {"&quot;", "\""}, {"&amp;", "&"}})
            for (std::size_t e = block.find(entity); e != std::string::npos; e = block.find(entity, e + 1))
                block.replace(e, entity.size(), text);
        for (std::size_t l = 0; l < block.size();) {
            const std::size_t end = std::min(block.find('\n', l), block.size());
            const std::string code = codeOf(std::string_view(block).substr(l, end - l));
            l = end + 1;
            // Blank lines and lines with "…" are skipped; every other line must be a normalised
            // line of the sample.
            if (code.empty() || code.find("…") != std::string::npos) continue;
            EXPECT_TRUE(sampleLines.count(code)) << code;
            ++checked;
        }
    }
    // At least one line must have been checked, so the test fails when no excerpt block is found
    // instead of passing with nothing compared.
    EXPECT_GT(checked, 0u);
}

}  // namespace
}  // namespace qmr
