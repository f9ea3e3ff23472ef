// A line for a terminal: how many columns text takes there, and text cut to a number of columns.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace vd {

// Columns the UTF-8 text takes on a terminal: 2 for a wide or full-width character (CJK), 0 for a
// combining mark, a control or a zero-width character, 1 for others. A byte that is not UTF-8 counts 1.
std::size_t display_width(std::string_view utf8);

// The longest beginning of the text that takes at most columns, never cutting a character; "…" ends it
// when something was cut (and the columns leave room for it).
std::string cut_to_width(std::string_view utf8, std::size_t columns);

// The columns of the terminal on the descriptor: its window size, else COLUMNS, else 80.
std::size_t terminal_columns(int fd);

}  // namespace vd
