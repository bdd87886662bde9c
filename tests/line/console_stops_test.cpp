// A stop wins over every line already read: lines that came with it, or before it in the same
// read, are never answered, however many the console holds.
#include <sys/mman.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <csignal>
#include <memory>
#include <string>

#include "console.hpp"
#include "line_dialogue.hpp"
#include "screen_texts.hpp"
#include "stop_source.hpp"
#include "text_source.hpp"

namespace {

struct Ending {
  std::string out;
  int status;
};

// Plays the dialogue on `input`, read `piece` bytes at a time, `signal` arriving during the read
// whose number is `stop_at_read` (from 1).
Ending playStoppedAt(const std::string& input, std::size_t piece, int signal, int stop_at_read,
                     const std::optional<GameStart>& first = std::nullopt) {
  const Result<std::unique_ptr<StopSource>> stops = StopSource::open();
  EXPECT_TRUE(stops) << stops.why();
  const LineReader::ReadFn text = piecesOf(input, piece);
  auto reads = std::make_shared<int>(0);
  LineReader reader([text, reads, signal, stop_at_read](char* buffer, std::size_t size) {
    if (++*reads == stop_at_read) std::raise(signal);
    return text(buffer, size);
  });
  const int out = ::memfd_create("out", 0);
  const int err = ::memfd_create("err", 0);
  Console io(std::move(reader), out, err, {}, stops->get());
  Ending ending{{}, playLineDialogue(io, first)};
  ending.out = contents(out);
  ::close(out);
  ::close(err);
  return ending;
}

TEST(ConsoleStopsTest, AStopWinsOverLinesAlreadyRead) {
  std::string answers;
  for (int k = 0; k < 100; ++k) answers += "x\n";
  const Ending at_banner = playStoppedAt(answers, answers.size(), SIGTERM, 1);
  EXPECT_EQ(at_banner.out, BANNER + "\nThe server is stopping: goodbye.\n");
  EXPECT_EQ(at_banner.status, 0);

  // Four steps a read: the eight of the two reads before the stop are answered, none of those
  // that came with it or after it.
  std::string steps;
  for (int k = 0; k < 100; ++k) steps += "d\n";
  const Ending in_game = playStoppedAt(steps, 8, runTimeSignal(), 3, RandomStart{1, 5});
  const std::string screen = "+---+\n| Y |\n+---+\n\nCurrent flags count: 0/0\n" + STEP_PROMPT_TEXT;
  std::string answered = screen;
  for (int k = 0; k < 8; ++k) answered += "Sorry, can't move right. \n" + screen;
  EXPECT_EQ(in_game.out, answered + "\nTime is up: goodbye.\n");
  EXPECT_EQ(in_game.status, 0);
}

}  // namespace
