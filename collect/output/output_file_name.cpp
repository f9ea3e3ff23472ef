#include "collect/output/output_file_name.h"

#include <string>

#include "text/encoding.h"
#include "text/text_ops.h"

namespace vd {

namespace {

// A separator byte becomes "_" wherever it stands, even where it could be the second byte of a character:
// whether it stays one depends on how the path is converted for the file system (a first byte that "/"
// cannot complete becomes a character of its own there, leaving the "/" in force), and a name that must not
// leave the folder cannot rest on that.
bool is_path_separator(unsigned char c) {
#ifdef _WIN32
  return c == '\\' || c == '/';
#else
  return c == '/';
#endif
}

// Characters that a file name cannot hold besides the separators (on Windows only); checked where a
// character starts, as a second byte inside a two-byte character is part of that character.
bool is_forbidden_in_file_name(unsigned char c) {
#ifdef _WIN32
  if (c < 0x20) return true;
  switch (c) {
    case ':':
    case '*':
    case '?':
    case '"':
    case '<':
    case '>':
    case '|':
      return true;
    default:
      return false;
  }
#else
  return false;
#endif
}

}  // namespace

std::string file_name_keyword(std::string_view keyword) {
  std::string name(keyword);
  for (std::size_t i = 0; i < name.size();) {
    const std::size_t length = static_cast<std::size_t>(character_bytes_at(name, i));
    if (length == 1 && is_forbidden_in_file_name(static_cast<unsigned char>(name[i]))) name[i] = '_';
    i += length;
  }
  for (char& c : name) {
    if (is_path_separator(static_cast<unsigned char>(c))) c = '_';
  }
  return name;
}

std::string path_keyword(std::string_view keyword, TextEncoding text) {
  return text == TextEncoding::utf8 ? utf8_to_gbk_extended(keyword) : std::string(keyword);
}

std::string output_file_path(std::string_view directory, std::string_view keyword, const DateTime& when,
                             std::string_view extension) {
  return numbered_output_file_path(directory, keyword, when, extension, 1);
}

std::string numbered_output_file_path(std::string_view directory, std::string_view keyword,
                                      const DateTime& when, std::string_view extension, int number) {
  std::string path(directory);
  path += file_name_keyword(keyword);
  path += '_';
  path += datetime_text(when);
  if (number > 1) {
    path += '_';
    path += std::to_string(number);
  }
  path += '.';
  path += extension;
  return path;
}

}  // namespace vd
