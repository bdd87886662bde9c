/* The least a program can do to play the scripted game: write_floor RECORDING ANSWERS
 * RECORDING is the game's output for the same input, whose first ANSWERS lines answer the
 * screens before the first step. Of the recording this program keeps the first three pieces that
 * end in the step prompt: everything before the first step, and the screens after the first and
 * the second step. It writes the first, then for each step line the second and the third in
 * turn, one write each, and a line end once input ends, as the game does. For steps that go back
 * and forth, like the whole-run script's, that is the game's output byte for byte, with nothing
 * computed: the floor for writing it. */
#define _GNU_SOURCE /* memmem */
#include <fcntl.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

static const char PROMPT[] = "Enter where to go (w, a, s, d): ";

static void writeAll(const char* bytes, size_t size) {
  if (write(1, bytes, size) != (ssize_t)size) exit(1);
}

int main(int argc, char** argv) {
  static char recording[1 << 20];
  const int fd = argc == 3 ? open(argv[1], O_RDONLY) : -1;
  const ssize_t size = fd < 0 ? -1 : read(fd, recording, sizeof recording);
  if (size <= 0) return 2;
  const char* ends[3];
  const char* from = recording;
  for (int k = 0; k < 3; ++k) {
    const char* found = memmem(from, recording + size - from, PROMPT, sizeof PROMPT - 1);
    if (!found) return 2;
    ends[k] = from = found + sizeof PROMPT - 1;
  }
  writeAll(recording, ends[0] - recording);
  char buffer[4096];
  ssize_t got;
  int turn = 0, answers = argc == 3 ? atoi(argv[2]) : 0;
  while ((got = read(0, buffer, sizeof buffer)) > 0)
    for (ssize_t k = 0; k < got; ++k) {
      if (buffer[k] != '\n' || answers-- > 0) continue;
      writeAll(ends[turn], ends[turn + 1] - ends[turn]);
      turn ^= 1;
    }
  writeAll("\n", 1);
  return 0;
}
