/* The least a program can do to play a recorded game: replay_output RECORDING
 * For each line of standard input it writes the next piece of RECORDING, up to and including the
 * next step prompt, in one write; the first piece (everything before the first step prompt) goes
 * out before any line is read, the rest when input ends. It computes nothing, so a game that
 * takes not much longer than this spends its time on writing its output. */
#define _GNU_SOURCE /* memmem */
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

static const char PROMPT[] = "Enter where to go (w, a, s, d): ";

static char* recording;
static size_t size, at;

/* Writes the recording from `at` up to the end of the next prompt, or to its end. */
static void writePiece(void) {
  const char* found = memmem(recording + at, size - at, PROMPT, sizeof PROMPT - 1);
  const size_t end = found ? (size_t)(found - recording) + sizeof PROMPT - 1 : size;
  if (write(1, recording + at, end - at) < 0) exit(1);
  at = end;
}

int main(int argc, char** argv) {
  struct stat st;
  const int fd = argc == 2 ? open(argv[1], O_RDONLY) : -1;
  if (fd < 0 || fstat(fd, &st) < 0) return 2;
  size = (size_t)st.st_size;
  recording = malloc(size + 1);
  if (read(fd, recording, size) != (ssize_t)size) return 2;
  char buffer[4096];
  ssize_t got;
  writePiece();
  while ((got = read(0, buffer, sizeof buffer)) > 0)
    for (ssize_t k = 0; k < got; ++k)
      if (buffer[k] == '\n' && at < size) writePiece();
  while (at < size) writePiece();
  return 0;
}
