// The name of a keyword's output file: directory + keyword + "_" + date-time text + "." + extension.
#pragma once

#include <string>
#include <string_view>

#include "system/clock.h"
#include "text/encoding.h"

namespace vd {

// The keyword as it goes into a file name: every path separator byte becomes "_", whatever byte comes
// before it, so no keyword can name a file outside the output folder or in a folder below it (and, on
// Windows, every character a file name cannot hold becomes "_" too). Everything else is kept byte for byte.
// GBK in and out.
std::string file_name_keyword(std::string_view keyword);

// The keyword as it goes into a path and the journal (the file functions take GBK): a UTF-8 keyword
// (text utf8) in extended GBK, which the file functions give the file system in UTF-8 as it was typed.
std::string path_keyword(std::string_view keyword, TextEncoding text);

// directory must already end with the path separator. All texts GBK.
std::string output_file_path(std::string_view directory, std::string_view keyword, const DateTime& when,
                             std::string_view extension);

// The path of the number-th file of the keyword in that second (number >= 1): the first is
// output_file_path's, later ones carry "_" and the number before the extension
// (外星人_2013年5月14日9时5分7秒_2.htm). A run takes the first that is free, so that a name already taken,
// by the same keyword in another run or by a keyword that gives the same name ("a/b" and "a_b"), is never
// opened again.
std::string numbered_output_file_path(std::string_view directory, std::string_view keyword,
                                      const DateTime& when, std::string_view extension, int number);

}  // namespace vd
