#include "level_path.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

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

TEST_F(LevelPathTest, PrefersTheWorkingDirectoryThenEachFolderInTurn) {
  const std::string second = dir_ + "/second";
  std::filesystem::create_directory(second);
  struct Case {
    const char* what;
    bool in_work, in_installed, in_second;
    std::string expected;
  };
  const Case cases[] = {
      {"only in the working directory", true, false, false, "level2.lvl"},
      {"everywhere: the working directory wins", true, true, true, "level2.lvl"},
      {"in both folders: the first wins", false, true, true, installed_ + "/level2.lvl"},
      {"only in the second folder", false, false, true, second + "/level2.lvl"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    for (const std::string& d : {work_, installed_, second})
      std::filesystem::remove(d + "/level2.lvl");
    if (c.in_work) touch(work_ + "/level2.lvl");
    if (c.in_installed) touch(installed_ + "/level2.lvl");
    if (c.in_second) touch(second + "/level2.lvl");
    const Result<std::string> path = levelPath("level2.lvl", {installed_, second});
    ASSERT_TRUE(path) << path.why();
    EXPECT_EQ(*path, c.expected);
  }
}

TEST_F(LevelPathTest, ALevelFoundNowhereNamesTheFoldersSearchedAndTheVariable) {
  touch(installed_ + "/level1.lvl");
  const Result<std::string> path = levelPath("level2.lvl", {installed_, "/no/such/folder"});
  ASSERT_FALSE(path);
  EXPECT_EQ(path.why(),
            "open level2.lvl: No such file or directory (looked in the working "
            "directory, " +
                installed_ +
                " and /no/such/folder; TRAPWALK_LEVEL_DIR "
                "names another folder)");
}

// An operator's folder (--level-dir) goes before the working directory, which holds the shipped
// levels in a container; a level it lacks is looked for as without it.
TEST_F(LevelPathTest, TheOperatorsFolderGoesFirst) {
  const std::string contest = dir_ + "/contest";
  std::filesystem::create_directory(contest);
  touch(work_ + "/level1.lvl");
  touch(work_ + "/level2.lvl");
  touch(contest + "/level2.lvl");
  EXPECT_EQ(*levelPath("level2.lvl", {installed_}, contest), contest + "/level2.lvl");
  EXPECT_EQ(*levelPath("level1.lvl", {installed_}, contest), "level1.lvl");
  const Result<std::string> missing = levelPath("level3.lvl", {installed_}, contest);
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.why(), "open level3.lvl: No such file or directory (looked in " + contest +
                               ", the working directory and " + installed_ +
                               "; TRAPWALK_LEVEL_DIR names another folder)");
}

TEST(LevelDirsTest, TheVariableThenTheProgramsFolderThenItsShareThenTheBuiltInFolder) {
  const std::string built_in = levelDirs(nullptr, "").back();
  EXPECT_EQ(levelDirs(nullptr, ""), std::vector<std::string>{built_in});
  EXPECT_EQ(levelDirs("", ""), std::vector<std::string>{built_in}) << "empty is not set";
  EXPECT_EQ(
      levelDirs("/srv/levels", "/opt/tw/bin/trapwalk"),
      (std::vector<std::string>{"/srv/levels", "/opt/tw/bin", "/opt/tw/share/trapwalk", built_in}));
}

TEST(LevelDirsTest, AFolderIsSearchedOnce) {
  const std::string built_in = levelDirs(nullptr, "").back();
  // Installed where it was built for: <prefix>/bin/trapwalk beside <prefix>/share/trapwalk.
  const std::string program =
      (std::filesystem::path(built_in) / ".." / ".." / "bin" / "trapwalk").lexically_normal();
  const std::vector<std::string> dirs = levelDirs(built_in.c_str(), program);
  EXPECT_EQ(dirs, (std::vector<std::string>{
                      built_in, std::filesystem::path(program).parent_path().string()}));
}

TEST(LevelDirsTest, TheBuiltInFolderIsWhereTheInstallPutsTheLevels) {
  EXPECT_EQ(std::filesystem::path(levelDirs(nullptr, "").back()).lexically_normal(),
            std::filesystem::path(INSTALLED_LEVELS_DESTINATION).lexically_normal());
}

}  // namespace
