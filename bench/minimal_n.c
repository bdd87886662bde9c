/* The least a program can do for the answer "N": the start banner, one read, "Bye!" and exit.
 * The yardstick for the game's start-up. */
#include <unistd.h>

static const char BANNER[] =
    "\n"
    " ____________________________________________\n"
    "< Would you like to play a trapwalk game? >\n"
    " --------------------------------------------\n"
    "        \\   ^__^\n"
    "         \\  (oo)\\_______\n"
    "            (__)\\       )\\/\\\n"
    "                ||----w |\n"
    "                ||     ||\n"
    "> (y/N) ";
static const char BYE[] = "Bye!\n\n";

int main(void) {
  char line[64];
  if (write(1, BANNER, sizeof BANNER - 1) < 0) return 1;
  if (read(0, line, sizeof line) < 0) return 1;
  return write(1, BYE, sizeof BYE - 1) < 0;
}
