/*
 * Ignores its options, reports key play as unavailable and returns the usage status.
 */
#include "key_play.hpp"

#include <unistd.h>

#include <iostream>

int playKeys(const Options&) {
  std::cerr << "trapwalk: key play is not built in yet\n";
  return EXIT_USAGE;
}
