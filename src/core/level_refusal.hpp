// Why a level file's header names no level the game can build, in words for a person who gave the
// game the wrong file: counts read from a text file or a picture mean nothing to them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "level_file.hpp"
#include "result.hpp"

// How many bytes of the file checkHeader may look at: the header, and beyond it enough of a text
// to find the top line of a maze under the comments a level's text form usually starts with.
inline constexpr std::size_t REFUSAL_LOOK_AHEAD = 4096;

// Whether the file that starts so is text, as far as its first LEVEL_HEADER_SIZE bytes tell: then
// the reason for refusing it looks further.
bool looksLikeText(std::span<const std::uint8_t> start);

// Done when h names a side the game builds; else the reason to refuse the file whose header is h.
// `start` is how the file begins: its first LEVEL_HEADER_SIZE bytes, fewer when it is shorter,
// and for text (looksLikeText) up to REFUSAL_LOOK_AHEAD bytes. A count past MAX_LEVEL_SIDE is
// never quoted: it is what the file's first bytes happen to be, not a size anyone wrote.
Result<Done> checkHeader(const LevelHeader& h, std::span<const std::uint8_t> start);
