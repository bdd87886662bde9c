// The floor for bench/loadgen/wakeup_cost.js: a process per connection that does nothing but
// answer, in the shape of the game's prompts (a start question, a menu, then a reply per line,
// REPLY_SIZE bytes of "x" ending in ": "). What a step costs with it is what any game served one
// process per connection costs on that machine, before the game does any work of its own. A menu
// choice that is a number from 8 to 65536 is the size of the replies instead: a client that plays
// a level against the floor asks for the size of the game's own replies on that level (313 bytes
// on the demo level, 2,521 on the flag level), so that both move the same bytes.
// -DREPLY_SIZE=N makes N the default.
//   cc -O2 -static -o floor_responder floor_responder.c
//   socat TCP-LISTEN:4800,bind=127.0.0.1,reuseaddr,fork EXEC:./floor_responder,nofork
#include <poll.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#ifndef REPLY_SIZE
#define REPLY_SIZE 300
#endif
#define LARGEST_REPLY 65536

int main(void) {
  static char reply[LARGEST_REPLY];
  char line[4096];
  size_t size = REPLY_SIZE;
  if (write(1, "(y/N) ", 6) != 6) return 1;
  for (int lines = 0;; ++lines) {
    struct pollfd in = {0, POLLIN, 0};
    poll(&in, 1, 300000);
    const ssize_t got = read(0, line, sizeof line - 1);
    if (got <= 0) return 0;
    if (lines == 0) {
      if (write(1, "menu\n> ", 7) != 7) return 1;
      continue;
    }
    if (lines == 1) {
      line[got] = '\0';
      const long asked = strtol(line, NULL, 10);
      if (asked >= 8 && asked <= LARGEST_REPLY) size = (size_t)asked;
      memset(reply, 'x', size);
      memcpy(reply + size - 2, ": ", 2);
    }
    if (write(1, reply, size) != (ssize_t)size) return 1;
  }
}
