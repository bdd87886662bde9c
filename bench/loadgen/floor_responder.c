// The floor for bench/loadgen/wakeup_cost.js: a process per connection that does nothing but
// answer, in the shape of the game's prompts (a start question, a menu, then a 300-byte reply
// per line). What a step costs with it is what any game served one process per connection costs
// on that machine, before the game does any work of its own. -DREPLY_SIZE=N makes the reply N
// bytes (2521: the flag level's reply to a step), which tells what the game's bytes cost.
//   cc -O2 -static -o floor_responder floor_responder.c
//   socat TCP-LISTEN:4800,bind=127.0.0.1,reuseaddr,fork EXEC:./floor_responder,nofork
#include <poll.h>
#include <string.h>
#include <unistd.h>

#ifndef REPLY_SIZE
#define REPLY_SIZE 300
#endif

int main(void) {
  static char reply[REPLY_SIZE];
  char line[4096];
  memset(reply, 'x', sizeof reply);
  memcpy(reply + sizeof reply - 2, ": ", 2);
  if (write(1, "(y/N) ", 6) != 6) return 1;
  for (int lines = 0;; ++lines) {
    struct pollfd in = {0, POLLIN, 0};
    poll(&in, 1, 300000);
    if (read(0, line, sizeof line) <= 0) return 0;
    const char* text = lines == 0 ? "menu\n> " : reply;
    const size_t size = lines == 0 ? 7 : sizeof reply;
    if (write(1, text, size) != (ssize_t)size) return 1;
  }
}
