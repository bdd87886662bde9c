// trapwalk-level play: an author's level played at once, before it is built or installed.
#pragma once

#include <string>

// Plays the level in `file`, a level file or its text form, from memory: in key play, or with
// `lines` in the line dialogue, whose every byte is the game's. What check warns of goes to
// standard error first. A game that ends on a bomb or the last flag then shows the level
// revealed, since it is the author's own, unless it holds the real flag. Returns the exit
// status, or ends the run by the signal that stopped the game, as the game would.
int playLevel(const std::string& file, bool lines);
