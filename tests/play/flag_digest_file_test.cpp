#include "flag_digest_file.hpp"

#include <sys/stat.h>

#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "level_fixtures.hpp"

namespace {

using FlagDigestFileTest = ScratchDirTest;

const std::string DIGEST = "0123456789abcdef0123456789abcdef";
const std::string NOT_A_DIGEST =
    " does not hold a digest: 32 hexadecimal digits, as trapwalk-level flag prints them";

TEST_F(FlagDigestFileTest, ThirtyTwoHexadecimalDigitsAndOneLineEndAtMost) {
  struct Case {
    const char* what;
    std::string bytes;
    bool taken;
  };
  const Case cases[] = {
      {"the digits alone", DIGEST, true},
      {"a line end after them", DIGEST + "\n", true},
      {"upper case, read as lower case", "0123456789ABCDEF0123456789ABCDEF\n", true},
      {"two line ends", DIGEST + "\n\n", false},
      {"a carriage return", DIGEST + "\r\n", false},
      {"one digit short", DIGEST.substr(1) + "\n", false},
      {"one digit more", DIGEST + "0", false},
      {"a letter past f", "g" + DIGEST.substr(1), false},
      {"a blank in front", " " + DIGEST, false},
      {"a blank behind", DIGEST + " ", false},
      {"empty", "", false},
      {"two digests on two lines", DIGEST + "\n" + DIGEST + "\n", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string path = dir_ + "/flag-digest";
    std::ofstream(path, std::ios::binary | std::ios::trunc) << c.bytes;
    const Result<std::string> digest = readFlagDigestFile(path);
    ASSERT_EQ(static_cast<bool>(digest), c.taken) << digest.why();
    if (c.taken) {
      EXPECT_EQ(*digest, DIGEST);
    } else {
      EXPECT_EQ(digest.why(), "the flag digest file " + path + NOT_A_DIGEST);
    }
  }
}

// A refusal names the file and never what it holds: 31 digits of a secret digest, one short, must
// not reach a log.
TEST_F(FlagDigestFileTest, ARefusalNeverQuotesTheFile) {
  const std::string path = dir_ + "/flag-digest";
  std::ofstream(path) << DIGEST.substr(0, 31) << "\n";
  const Result<std::string> digest = readFlagDigestFile(path);
  ASSERT_FALSE(digest);
  EXPECT_EQ(digest.why().find(DIGEST.substr(0, 8)), std::string::npos) << digest.why();
}

TEST_F(FlagDigestFileTest, AFileThatCannotBeReadIsNamedWithTheReason) {
  const std::string missing = dir_ + "/missing";
  EXPECT_EQ(readFlagDigestFile(missing).why(),
            "cannot read the flag digest file " + missing + ": No such file or directory");
  EXPECT_EQ(readFlagDigestFile(dir_).why(),
            "cannot read the flag digest file " + dir_ + ": Is a directory");
}

// A named pipe that nobody writes must not hold the game before its banner.
TEST_F(FlagDigestFileTest, ANamedPipeWithoutAWriterReadsAsEmpty) {
  const std::string pipe = dir_ + "/pipe";
  ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
  EXPECT_EQ(readFlagDigestFile(pipe).why(), "the flag digest file " + pipe + NOT_A_DIGEST);
}

}  // namespace
