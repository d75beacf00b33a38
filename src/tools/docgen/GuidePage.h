// The beginner's guide: its pages, their shared navigation, and pages assembled from example projects.
#pragma once

#include <iosfwd>
#include <optional>
#include <string>
#include <string_view>

namespace qmr {

/// One page of the guide: its file in the program's docs folder and its title.
struct GuideTopic {
    std::string_view file;
    std::string_view title;
};

/// The guide's pages in reading order; the first is the guide's front page ("第一个游戏").
inline constexpr GuideTopic kGuideTopics[] = {
    {"guide.html", "第一个游戏"},         {"guide-graphics.html", "图形"},
    {"guide-pictures.html", "图片与动画"}, {"guide-keys.html", "按键与事件"},
    {"guide-sound.html", "声音"},          {"guide-saving.html", "存档"},
    {"guide-random.html", "随机"},         {"guide-camera.html", "镜头"},
    {"guide-publish.html", "发布"},
};

/// `text` with the characters that HTML reads as markup replaced ("\r" dropped).
std::string escapeHtml(std::string_view text);

/// The navigation bar every guide page carries: each topic (the one in `currentFile`
/// marked as the current page), then the usage notes and the reference.
std::string guideNavigationHtml(std::string_view currentFile);

/// The guide page that explains the command `command` of the class or method group `group`
/// (as the library declares them), or nullptr when no page does.
const GuideTopic* guideTopicOf(std::string_view group, std::string_view command);

/// The picture file (relative to the docs folder) of the example at `example`
/// ("graphics/shapes" -> "guide-images/graphics-shapes.png").
std::string guideScreenshotFile(std::string_view example);

/// The page `page` (the source of `file`) with its markers filled in, each on a line of its own:
///   <!--导航-->        the navigation bar,
///   <!--例子 页/例子-->  the script Game.lua of the example project examplesDir/页/例子, as a code block,
///   <!--画面 页/例子-->  the picture the build takes of that example running.
/// Other lines stay as they are. Nullopt with `error` (naming the line) when a marker's argument
/// is not an example's name "页/例子" or an example's script cannot be read.
std::optional<std::string> assembleGuidePage(std::string_view page, std::string_view file,
                                             const std::string& examplesDir, std::string& error);

/// Reads the page source `source`, assembles it (see assembleGuidePage) and writes it to
/// `output`, replacing it only when written whole. False with a message on `err` otherwise.
bool writeGuidePage(const std::string& source, const std::string& examplesDir, const std::string& output,
                    std::ostream& err);

}  // namespace qmr
