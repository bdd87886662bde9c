#include "cli.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

Result<CommandLine> parse(std::vector<std::string> args) {
  args.insert(args.begin(), "trapwalk");
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  return parseCommandLine(argv);
}

TEST(CommandLineTest, WhatToPlay) {
  struct Case {
    std::vector<std::string> args;
    Action action;
    bool keys;
    std::string level;
    std::int64_t random, seed, idle, max_line;  // -1: not given
  };
  const Case cases[] = {
      {{}, Action::Play, false, "", -1, -1, -1, -1},
      {{"my.lvl"}, Action::Play, false, "my.lvl", -1, -1, -1, -1},
      {{"--keys", "my.lvl"}, Action::Play, true, "my.lvl", -1, -1, -1, -1},
      {{"my.lvl", "-k"}, Action::Play, true, "my.lvl", -1, -1, -1, -1},
      {{"--random", "60"}, Action::Play, false, "", 60, -1, -1, -1},
      {{"--random=4096", "--seed=-9223372036854775808"},
       Action::Play,
       false,
       "",
       4096,
       INT64_MIN,
       -1,
       -1},
      {{"-r", "1", "-s", "42", "-k"}, Action::Play, true, "", 1, 42, -1, -1},
      {{"-kr5"}, Action::Play, true, "", 5, -1, -1, -1},
      {{"--idle-timeout", "300", "--max-line", "4096"}, Action::Play, false, "", -1, -1, 300, 4096},
      {{"--", "-odd.lvl"}, Action::Play, false, "-odd.lvl", -1, -1, -1, -1},
      {{"--help"}, Action::Help, false, "", -1, -1, -1, -1},
      {{"--version"}, Action::Version, false, "", -1, -1, -1, -1},
      {{"-V"}, Action::Version, false, "", -1, -1, -1, -1},
  };
  for (const Case& c : cases) {
    std::string line;
    for (const std::string& a : c.args) line += a + " ";
    const Result<CommandLine> r = parse(c.args);
    ASSERT_TRUE(r) << line << ": " << r.why();
    const Options& o = r->options;
    EXPECT_EQ(r->action, c.action) << line;
    if (c.action != Action::Play) continue;
    EXPECT_EQ(o.keys, c.keys) << line;
    EXPECT_EQ(o.level.value_or(""), c.level) << line;
    EXPECT_EQ(o.random_size.value_or(-1), c.random) << line;
    EXPECT_EQ(o.seed.value_or(-1), c.seed) << line;
    EXPECT_EQ(o.idle_timeout_seconds.value_or(-1), c.idle) << line;
    EXPECT_EQ(o.max_line_bytes.value_or(-1), c.max_line) << line;
  }
}

TEST(CommandLineTest, TheProofOfWorkAHostAsksBeforeTheBanner) {
  const Result<CommandLine> r =
      parse({"--run-time", "7200", "--proof-of-work=1337", "--idle-timeout", "300", "my.lvl"});
  ASSERT_TRUE(r) << r.why();
  EXPECT_EQ(r->options.proof_of_work_difficulty, 1337);
  EXPECT_EQ(r->options.run_time_seconds, 7200);
  EXPECT_EQ(r->options.level, "my.lvl");
  const Result<CommandLine> none = parse({"--run-time", "7200"});
  ASSERT_TRUE(none);
  EXPECT_FALSE(none->options.proof_of_work_difficulty);
}

TEST(CommandLineTest, TheLimitsAHostGivesEachGame) {
  const Result<CommandLine> r = parse({"--cpu-limit", "60", "--memory-limit=67108864", "-k",
                                       "--run-time", "7200", "--idle-timeout", "300", "--sandbox"});
  ASSERT_TRUE(r) << r.why();
  EXPECT_EQ(r->options.cpu_limit_seconds, 60);
  EXPECT_EQ(r->options.memory_limit_bytes, 67108864);
  EXPECT_EQ(r->options.run_time_seconds, 7200);
  EXPECT_EQ(r->options.idle_timeout_seconds, 300);
  EXPECT_TRUE(r->options.keys);
  EXPECT_TRUE(r->options.sandbox);
  const Result<CommandLine> none = parse({});
  ASSERT_TRUE(none);
  EXPECT_FALSE(none->options.cpu_limit_seconds || none->options.memory_limit_bytes ||
               none->options.run_time_seconds || none->options.sandbox);
}

TEST(CommandLineTest, AContestsSettings) {
  const Result<CommandLine> r = parse({"--level-dir", "/srv/contest", "--log-games",
                                       "--flag-digest-file=/srv/contest/flag-digest", "-k"});
  ASSERT_TRUE(r) << r.why();
  EXPECT_EQ(r->options.level_dir, "/srv/contest");
  EXPECT_EQ(r->options.flag_digest_file, "/srv/contest/flag-digest");
  EXPECT_TRUE(r->options.log_games);
  const Result<CommandLine> none = parse({});
  ASSERT_TRUE(none);
  EXPECT_FALSE(none->options.level_dir || none->options.flag_digest_file ||
               none->options.log_games);
}

// Key play's own options, and what counts as a hosted game: any limit a host sets.
TEST(CommandLineTest, KeyPlaysOwnOptionsAndHosting) {
  const Result<CommandLine> r =
      parse({"-k", "--ascii", "--reveal", "--no-record", "--demo", "--speed", "100", "-r", "9"});
  ASSERT_TRUE(r) << r.why();
  const Options& o = r->options;
  EXPECT_TRUE(o.ascii && o.reveal && o.no_record && o.demo);
  EXPECT_EQ(o.speed, 100);
  EXPECT_FALSE(hosted(o));
  const Result<CommandLine> bests = parse({"--bests"});
  ASSERT_TRUE(bests);
  EXPECT_EQ(bests->action, Action::Bests);
  for (const auto& limit : {std::vector<std::string>{"--idle-timeout", "5"},
                            {"--max-line", "80"},
                            {"--cpu-limit", "5"},
                            {"--memory-limit", "67108864"},
                            {"--run-time", "60"},
                            {"--sandbox"},
                            {"--log-games"},
                            {"--level-dir", "/srv/contest"},
                            {"--flag-digest-file", "/srv/digest"}}) {
    std::vector<std::string> args{"-k"};
    args.insert(args.end(), limit.begin(), limit.end());
    const Result<CommandLine> served = parse(args);
    ASSERT_TRUE(served) << served.why();
    EXPECT_TRUE(hosted(served->options)) << limit[0];
  }
}

TEST(CommandLineTest, WrongCommandLinesSayWhatIsWrong) {
  struct Case {
    std::vector<std::string> args;
    std::string why;
  };
  const Case cases[] = {
      {{"--bogus"}, "unknown option '--bogus'"},
      {{"--bogus=3"}, "unknown option '--bogus'"},
      {{"-x"}, "unknown option '-x'"},
      {{"--random"}, "option '--random' needs a value"},
      {{"-r"}, "option '-r' needs a value"},
      {{"--random", "0"}, "--random must be a whole number from 1 to 4096, not '0'"},
      {{"--random", "4097"}, "--random must be a whole number from 1 to 4096, not '4097'"},
      {{"--random", "5x"}, "--random must be a whole number from 1 to 4096, not '5x'"},
      {{"--random", ""}, "--random must be a whole number from 1 to 4096, not ''"},
      {{"-r", "3", "--seed", "9223372036854775808"},
       "--seed must be a signed 64-bit whole number, not '9223372036854775808'"},
      {{"--seed", "1"}, "--seed needs --random"},
      {{"--random", "3", "a.lvl"}, "give a level file or --random, not both"},
      {{"a.lvl", "b.lvl"}, "unexpected argument 'b.lvl'"},
      {{"--idle-timeout", "0"},
       "--idle-timeout must be a whole number of seconds from 1 to 1000000000, not '0'"},
      {{"--max-line", "-1"}, "--max-line must be a whole number of bytes, at least 1, not '-1'"},
      {{"--cpu-limit", "0"},
       "--cpu-limit must be a whole number of seconds from 1 to 1000000000, not '0'"},
      {{"--memory-limit", "4194303"},
       "--memory-limit must be a whole number of bytes, at least 4194304, not '4194303'"},
      {{"--run-time", "1000000001"},
       "--run-time must be a whole number of seconds from 1 to 1000000000, not '1000000001'"},
      {{"--run-time"}, "option '--run-time' needs a value"},
      {{"--proof-of-work", "1000001"},
       "--proof-of-work must be a whole number from 1 to 1000000, not '1000001'"},
      {{"-k", "--proof-of-work", "1"}, "--proof-of-work is for the line dialogue, not --keys"},
      // A host asks --version whether a line would start a game.
      {{"-k", "--proof-of-work", "1", "--version"},
       "--proof-of-work is for the line dialogue, not --keys"},
      {{"--version", "--seed", "1"}, "--seed needs --random"},
      {{"-V", "a.lvl", "b.lvl"}, "unexpected argument 'b.lvl'"},
      {{"--keys=yes"}, "unknown option '--keys'"},
      {{"--log-games=yes"}, "unknown option '--log-games'"},
      {{"--level-dir", ""}, "--level-dir must name a folder"},
      {{"--flag-digest-file="}, "--flag-digest-file must name a file"},
      {{"--flag-digest-file"}, "option '--flag-digest-file' needs a value"},
      {{"--demo"}, "--demo needs --keys"},
      {{"--ascii", "a.lvl"}, "--ascii needs --keys"},
      {{"--reveal", "a.lvl"}, "--reveal needs --keys"},
      {{"--no-record"}, "--no-record needs --keys"},
      {{"-k", "--speed", "5"}, "--speed needs --demo"},
      {{"-k", "--demo", "--speed", "0"},
       "--speed must be a whole number of steps a second from 1 to 100, not '0'"},
      {{"-k", "--demo", "--speed", "101"},
       "--speed must be a whole number of steps a second from 1 to 100, not '101'"},
  };
  for (const Case& c : cases) {
    const Result<CommandLine> r = parse(c.args);
    EXPECT_FALSE(r) << c.why;
    EXPECT_EQ(r.why(), c.why);
  }
}

}  // namespace
