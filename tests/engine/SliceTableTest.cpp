// The image slicer's code table, loaded by a game: its numbers and a tile drawn with 显示部分.
#include <gtest/gtest.h>

#include "LibraryGame.h"
#include "tools/ImageSlicer.h"

namespace qmr {
namespace {

TEST(SliceTableGame, RequiredTableDrawsItsTilesFromThePicture) {
    // The library's 8 x 8 picture q.png (red, blue / green, white quarters) in 5 x 5 tiles:
    // the right column and bottom row hold 3 pixels of it.
    test::LibraryGame game(false);
    const SlicePlan plan{"q.png", "q 图", "png", "q 图", 8, 8, 5, 5, 2, 2, false};
    game.folder.write(sliceTableName(plan), sliceTableBytes(sliceTableScript(plan)));
    ASSERT_EQ(game.run("package.path = '" + game.file("?.lua") + "' 表 = require('q 图_切片')"), "");
    EXPECT_EQ(game.run("返回 表.行数, 表.列数, 表.切片宽, 表.切片高, 表.原图, 表.目录"), "2 2 5 5 q.png q 图");
    EXPECT_EQ(game.run("局部 t = 表[2] 返回 t.文件, t.行, t.列, t.x, t.y, t.宽, t.高"), "2_1.png 1 2 5 0 3 5");
    EXPECT_EQ(game.run("局部 t = 表[4] 返回 t.文件, t.行, t.列, t.x, t.y, t.宽, t.高"), "2_2.png 2 2 5 5 3 3");
    EXPECT_EQ(game.run("返回 #表"), "4");

    // Tile 2 is the picture's top right: blue, 3 pixels wide, drawn at the frame's corner.
    ASSERT_EQ(game.run("b:渲染开始() b:清屏(颜色_黑色) 局部 t = 表[2] 图:显示部分(0, 0, t.x, t.y, t.宽, t.高)"), "");
    EXPECT_TRUE(test::nearColour(game.pixel(1, 1), 0xFF0000FF)) << test::hexColour(game.pixel(1, 1));
    EXPECT_TRUE(test::nearColour(game.pixel(4, 1), 0xFF000000)) << test::hexColour(game.pixel(4, 1));
    EXPECT_TRUE(test::nearColour(game.pixel(1, 4), 0xFFFFFFFF)) << test::hexColour(game.pixel(1, 4));
}

}  // namespace
}  // namespace qmr
