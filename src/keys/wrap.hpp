// Long texts on a narrow screen: broken between words, never inside one.
#pragma once

#include <cstddef>
#include <string_view>
#include <vector>

// The lines that show text in `width` columns: each line of text broken at the last blank that
// lets the piece fit, the blanks at a break dropped; a word longer than the width alone is cut.
// An empty line of text stays an empty line.
std::vector<std::string_view> wrapWords(std::string_view text, std::size_t width);
