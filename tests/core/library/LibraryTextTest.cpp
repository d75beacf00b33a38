// Display texts of library commands in the workstation and the viewer.
#include "library/LibraryText.h"

#include <gtest/gtest.h>

#include "library/LibraryFile.h"

namespace qmr {
namespace {

// The type letters are matched in any case: i, s, b, t and n give their bracketed names, and "○"
// adds "[可空]".
TEST(LibraryText, WorkstationTextsIgnoreCase) {
    struct Case { const char* parameters; const char* text; };
    const Case cases[] = {
        {"i宽,i高", "[数值型] 宽,[数值型] 高"},
        {"I宽", "[数值型] 宽"},
        {"n", "[无参数] "},
        {"s名○", "[文本型] 名 [可空]"},
        {"b,T", "[逻辑型] ,[数组型] "},
        {"i count", "[数值型]  cou[无参数] [数组型] "},  // letters inside names too
    };
    for (const auto& c : cases) EXPECT_EQ(treeParameterText(c.parameters), c.text) << c.parameters;
    EXPECT_EQ(treeReturnText("i较大的值"), "[数值型] 较大的值");
    EXPECT_EQ(treeReturnText("N"), "[无返回值] ");
}

// The viewer maps only lower-case letters, so "I宽" is shown as it is.
TEST(LibraryText, ViewerTextsKeepCaseAndPutEachParameterOnItsLine) {
    EXPECT_EQ(viewerParameterText("i宽,i高"), "\r\n[数值型] 宽\r\n[数值型] 高\r\n");
    EXPECT_EQ(viewerParameterText("I宽"), "\r\nI宽\r\n");
    EXPECT_EQ(viewerParameterText("n"), "\r\n[无参数]\r\n");
    EXPECT_EQ(viewerParameterText("s名○"), "\r\n[文本型] 名 [可空] \r\n");
    // In the viewer's return text no space follows the bracket, unlike the tree texts.
    EXPECT_EQ(viewerReturnText("b成功"), "[逻辑型]成功");
    EXPECT_EQ(viewerReturnText("t"), "[数组型] ");
}

TEST(LibraryText, HelpAndInformationTexts) {
    LibraryCommand c{"0", "G", "比大小", "i甲,i乙", "i较大", "说明"};
    EXPECT_EQ(commandHelpText(c),
              "命令名：比大小\r\n参  数：[数值型] 甲,[数值型] 乙\r\n返回值：[数值型] 较大\r\n备  注：说明\r\n");
    EXPECT_EQ(viewerCommandText(c),
              "命令名：比大小\r\n\r\n参  数：\r\n[数值型] 甲\r\n[数值型] 乙\r\n\r\n返回值：[数值型]较大\r\n\r\n备  注：说明\r\n");
    LibraryFile lib;
    lib.name = "库";
    lib.version = "1";
    lib.remark = "作者：甲\\n网站：乙";
    // The literal backslash-n in the remark becomes a line break in the viewer, and an empty
    // library still shows every heading.
    EXPECT_EQ(viewerInfoText(lib), "库名：库\r\n版本：1\r\n备注：\r\n作者：甲\r\n网站：乙\r\n");
    EXPECT_EQ(viewerInfoText(LibraryFile{}), "库名：\r\n版本：\r\n备注：\r\n\r\n");
}

}  // namespace
}  // namespace qmr
