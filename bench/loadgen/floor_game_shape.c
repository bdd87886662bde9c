// The floor responder (floor_responder.c) with a step's system calls made as the game makes them:
// a wait on the connection and on a pipe, with a timeout, then one sendmsg of eight pieces, four
// of them texts on pages of their own. Beside the floor, it tells how much of what a step costs
// the game is the shape of its system calls rather than its work (docs/hosting.md). Its bytes are
// the floor's, 313 of them a reply (the demo level's size), so that a client checks them by the
// floor's shape: wakeup_cost.js --floor 313.
//   cc -O2 -static -o floor_game_shape floor_game_shape.c
#define _GNU_SOURCE
#include <poll.h>
#include <string.h>
#include <sys/socket.h>
#include <sys/uio.h>
#include <time.h>
#include <unistd.h>

#define PAGE 4096
// The pieces as long as the game's ("You went ", ". ", "Current flags count: 0/3\n", the step
// prompt), in the floor's letters.
static const char went[PAGE] __attribute__((aligned(PAGE))) = "xxxxxxxxx";
static const char stop[PAGE] __attribute__((aligned(PAGE))) = "xx";
static const char count[PAGE] __attribute__((aligned(PAGE))) = "xxxxxxxxxxxxxxxxxxxxxxxxx";
static const char prompt[PAGE] __attribute__((aligned(PAGE))) = "xxxxxxxxxxxxxxxxxxxxxxxxxxxxxx: ";

int main(void) {
  static char maze[242];
  char line[4096];
  int stop_pipe[2];
  if (pipe(stop_pipe) != 0) return 1;
  memset(maze, 'x', sizeof maze);
  if (write(1, "(y/N) ", 6) != 6) return 1;
  for (int lines = 0;; ++lines) {
    struct pollfd in[2] = {{0, POLLIN, 0}, {stop_pipe[0], POLLIN, 0}};
    const struct timespec idle = {900, 0};
    ppoll(in, 2, &idle, NULL);
    if (read(0, line, sizeof line) <= 0) return 0;
    if (lines == 0) {
      if (write(1, "menu\n> ", 7) != 7) return 1;
      continue;
    }
    struct iovec pieces[8] = {{(void*)went, 9},   {maze, 1},           {(void*)stop, 2},
                              {(void*)"x", 1},    {maze, sizeof maze}, {(void*)"x", 1},
                              {(void*)count, 25}, {(void*)prompt, 32}};
    struct msghdr message = {.msg_iov = pieces, .msg_iovlen = 8};
    if (sendmsg(1, &message, MSG_DONTWAIT | MSG_NOSIGNAL) < 0) return 1;
  }
}
