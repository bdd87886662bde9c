// The options every test that starts the game adds to its own: --sandbox when the environment's
// TRAPWALK_TEST_SANDBOX is set and not empty, so that the same tests also play every game
// sandboxed (CTest runs the tests that start the game both ways).
#pragma once

#include <cstdlib>
#include <string>
#include <vector>

inline std::vector<std::string> withTestOptions(std::vector<std::string> args) {
  const char* sandbox = std::getenv("TRAPWALK_TEST_SANDBOX");
  if (sandbox != nullptr && *sandbox != '\0') args.insert(args.begin(), "--sandbox");
  return args;
}
