// The line dialogue's fixed texts as a player reads them, written out here rather than taken from
// the program's own constants, so that a changed byte in the program fails the tests.
#pragma once

#include <string>

inline const std::string BANNER = R"txt(
 ____________________________________________
< Would you like to play a trapwalk game? >
 --------------------------------------------
        \   ^__^
         \  (oo)\_______
            (__)\       )\/\
                ||----w |
                ||     ||
> (y/N) )txt";

inline const std::string MENU =
    "Rules: During the game you should find all the flags and ignore bombs. When you find all the "
    "flags, you will get secret flag for the task. Warning! All the flags are fake except one "
    "which you will get only after Game 4 (Flag level).\n"
    R"txt(Choose game:
1) Random maze (simple)
2) Random maze (hard)
3) Demo level
4) Flag level
> )txt";

inline const std::string INVALID = "Invalid answer\n";

inline const std::string STEP_PROMPT_TEXT = "Enter where to go (w, a, s, d): ";
