#include "level_path.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "level_fixtures.hpp"

namespace {

// A working directory and an installed levels folder, side by side in a scratch folder; the test
// runs inside the working directory and leaves it on the way out.
class LevelPathTest : public ScratchDirTest {
 protected:
  void SetUp() override {
    ScratchDirTest::SetUp();
    work_ = dir_ + "/work";
    installed_ = dir_ + "/installed";
    std::filesystem::create_directory(work_);
    std::filesystem::create_directory(installed_);
    previous_ = std::filesystem::current_path();
    std::filesystem::current_path(work_);
  }
  void TearDown() override {
    std::filesystem::current_path(previous_);
    ScratchDirTest::TearDown();
  }
  static void touch(const std::string& path) { std::ofstream(path) << "level"; }

  std::string work_, installed_;
  std::filesystem::path previous_;
};

TEST_F(LevelPathTest, PrefersTheWorkingDirectoryThenTheInstalledFolderElseNamesTheLocalFile) {
  enum Where { LOCAL, INSTALLED };
  struct Case {
    const char* what;
    bool in_work, in_installed;
    Where expected;
  };
  const Case cases[] = {
      {"only in the working directory", true, false, LOCAL},
      {"in both: the working directory wins", true, true, LOCAL},
      {"only in the installed folder", false, true, INSTALLED},
      {"nowhere: the working-directory name, for the message", false, false, LOCAL},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::filesystem::remove(work_ + "/level2.lvl");
    std::filesystem::remove(installed_ + "/level2.lvl");
    if (c.in_work) touch(work_ + "/level2.lvl");
    if (c.in_installed) touch(installed_ + "/level2.lvl");
    const std::string expected = c.expected == LOCAL ? "level2.lvl" : installed_ + "/level2.lvl";
    EXPECT_EQ(levelPath("level2.lvl", installed_), expected);
  }
}

TEST_F(LevelPathTest, AFolderWithoutTheLevelOrNoFolderLeavesTheLocalName) {
  touch(installed_ + "/level1.lvl");
  EXPECT_EQ(levelPath("level2.lvl", installed_), "level2.lvl");
  // An empty folder name must not turn into the working directory or the root.
  EXPECT_EQ(levelPath("level1.lvl", ""), "level1.lvl");
}

TEST(LevelDirTest, TheBuiltInFolderIsWhereTheInstallPutsTheLevels) {
  EXPECT_EQ(std::filesystem::path(levelDir(nullptr)).lexically_normal(),
            std::filesystem::path(INSTALLED_LEVELS_DESTINATION).lexically_normal());
}

TEST(LevelDirTest, TheEnvironmentOverridesTheBuiltInFolderUnlessEmpty) {
  const std::string built_in = levelDir(nullptr);
  EXPECT_EQ(levelDir(""), built_in);
  EXPECT_EQ(levelDir("/srv/levels"), "/srv/levels");
}

}  // namespace
