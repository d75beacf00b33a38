// The user's copies of the shipped samples: made once, reopened, numbered, never half-made.
#include "project/SampleCopy.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include "support/TempProgramFolder.h"

namespace qmr {
namespace {

namespace fs = std::filesystem;

/// A program folder with the sample "打砖块" (a read-only script, a picture in a
/// sub-folder) and a documents folder that does not exist yet.
struct Samples {
    test::TempProgramFolder dir;
    std::string sample = dir.file("Samples/打砖块");
    std::string documents = dir.file("home/文档");
    std::string copies = documents + "/Quillmoor 例程";
    Samples() {
        dir.write("Samples/打砖块/Project.qmp", "[配置]\r\n");
        dir.write("Samples/打砖块/Game.lua", "print(1)\r\n");
        dir.write("Samples/打砖块/图片/砖.png", "PNG");
        fs::permissions(sample + "/Game.lua", fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    }
    std::vector<std::string> entries(const std::string& folder) const {
        std::vector<std::string> names;
        for (const auto& e : fs::directory_iterator(folder)) names.push_back(e.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }
};

TEST(SampleCopy, TheFirstOpeningCopiesAndLaterOnesReopenTheCopy) {
    Samples s;
    const SampleCopy first = copySampleForUser(s.sample, s.documents);
    ASSERT_EQ(first.error, "");
    EXPECT_TRUE(first.copiedNow);
    EXPECT_EQ(first.folder, s.copies + "/打砖块");
    EXPECT_EQ(s.dir.read("home/文档/Quillmoor 例程/打砖块/Game.lua"), "print(1)\r\n");
    EXPECT_EQ(s.dir.read("home/文档/Quillmoor 例程/打砖块/图片/砖.png"), "PNG");
    // The user may edit the copy, though the shipped file is read-only.
    EXPECT_EQ(::access((first.folder + "/Game.lua").c_str(), W_OK), 0);
    EXPECT_EQ(s.entries(s.copies), std::vector<std::string>{"打砖块"});  // nothing left from building it

    s.dir.write("home/文档/Quillmoor 例程/打砖块/Game.lua", "改过的");
    const SampleCopy again = copySampleForUser(s.sample + "/", s.documents);
    EXPECT_EQ(again.error, "");
    EXPECT_FALSE(again.copiedNow);
    EXPECT_EQ(again.folder, first.folder);
    EXPECT_EQ(s.dir.read("home/文档/Quillmoor 例程/打砖块/Game.lua"), "改过的");
    EXPECT_EQ(s.dir.read("Samples/打砖块/Game.lua"), "print(1)\r\n");
}

TEST(SampleCopy, ANameTakenByAnythingElseGetsANumber) {
    Samples s;
    s.dir.write("home/文档/Quillmoor 例程/打砖块/Game.lua", "the user's own project");
    s.dir.write("home/文档/Quillmoor 例程/打砖块 (2)", "a file");
    const SampleCopy copy = copySampleForUser(s.sample, s.documents);
    ASSERT_EQ(copy.error, "");
    EXPECT_EQ(copy.folder, s.copies + "/打砖块 (3)");
    EXPECT_EQ(s.dir.read("home/文档/Quillmoor 例程/打砖块/Game.lua"), "the user's own project");
    // The numbered copy is recognised as this sample's next time.
    const SampleCopy again = copySampleForUser(s.sample, s.documents);
    EXPECT_FALSE(again.copiedNow);
    EXPECT_EQ(again.folder, copy.folder);
    // Another sample of another name has copies of its own.
    s.dir.write("Samples/烟花/Project.qmp", "[配置]\r\n");
    EXPECT_EQ(copySampleForUser(s.dir.file("Samples/烟花"), s.documents).folder, s.copies + "/烟花");
}

TEST(SampleCopy, AFailureLeavesNothingHalfMade) {
    // The copies' folder cannot be made: a file stands in its place.
    {
        Samples s;
        s.dir.write("home/文档/Quillmoor 例程", "x");
        const SampleCopy copy = copySampleForUser(s.sample, s.documents);
        EXPECT_EQ(copy.folder, "");
        EXPECT_NE(copy.error.find(s.copies), std::string::npos) << copy.error;
        EXPECT_EQ(s.entries(s.documents), std::vector<std::string>{"Quillmoor 例程"});
    }
    // Copying fails half-way: a file deep in the sample gets a path too long in the copy.
    {
        Samples s;
        std::string deep = s.sample;
        while (deep.size() < 3900) deep += "/" + std::string(150, 'd');
        fs::create_directories(deep);
        s.dir.write(deep.substr(s.dir.path().size()) + "/f", "x");
        const std::string documents = s.dir.file(std::string(200, 'p'));
        fs::create_directories(documents);
        const SampleCopy copy = copySampleForUser(s.sample, documents);
        EXPECT_EQ(copy.folder, "");
        EXPECT_NE(copy.error.find("例程复制失败"), std::string::npos) << copy.error;
        // The documents folder was there before; the copies' folder made for this goes again.
        EXPECT_TRUE(fs::is_directory(documents));
        EXPECT_TRUE(s.entries(documents).empty());
    }
    // No documents folder known.
    Samples s;
    EXPECT_NE(copySampleForUser(s.sample, "").error, "");
}

TEST(SampleCopy, OnlyAFolderDirectlyInSamplesIsAShippedSample) {
    Samples s;
    s.dir.write("elsewhere/Project.qmp", "");
    fs::create_symlink(s.dir.file("Samples"), s.dir.file("linked"));
    struct Case {
        std::string folder;
        bool shipped;
    } cases[] = {{s.sample, true},
                 {s.sample + "/", true},
                 {s.dir.file("linked/打砖块"), true},
                 {s.dir.file("Samples"), false},
                 {s.sample + "/图片", false},
                 {s.dir.file("elsewhere"), false},
                 {s.dir.file("Samples/missing"), false}};
    for (const Case& c : cases) EXPECT_EQ(isShippedSample(c.folder, s.dir.path()), c.shipped) << c.folder;
}

}  // namespace
}  // namespace qmr
