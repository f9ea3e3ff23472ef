/*
 * Builds the controls' start texts and engine states once, and hands every caller that same copy
 * through control_defaults(). The output folder is the home folder, converted from UTF-8 to GBK,
 * with a GBK folder name joined on; default_output_directory() works it out afresh on each call.
 */
#include "collect/run/control_defaults.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>

#include "text/encoding.h"
#include "text/gbk_literal.h"

namespace vd {
namespace {

using namespace vd::literals;

// $HOME, or the password database's home folder when HOME is unset; UTF-8 from the environment.
std::string home_folder_utf8() {
  if (const char* home = std::getenv("HOME"); home != nullptr && *home != '\0') return home;
  if (const passwd* entry = getpwuid(getuid()); entry != nullptr && entry->pw_dir != nullptr) {
    return entry->pw_dir;
  }
  // Used when HOME is empty or unset and the password database gives no folder either.
  return "/tmp";
}

ControlDefaults make_defaults() {
  ControlDefaults d;
  d.keywords = "外星人"_gbk + "\r\n2012";
  d.engines = {true, false, false, false, false};
  d.first_page = "1";
  d.page_limit = "0";
  d.pause = "1.5";
  d.line_template = "<a href=\"#网址#\" target=\"_blank\">#标题#</a><br>"_gbk;
  d.output_directory = default_output_directory();
  d.extension = "htm";
  return d;
}

}  // namespace

std::string default_output_directory() { return utf8_to_gbk(home_folder_utf8()) + "/关键词采集网址"_gbk; }

const ControlDefaults& control_defaults() {
  // The local static is built on the first call alone, so a change to HOME afterwards shows only
  // through default_output_directory().
  static const ControlDefaults defaults = make_defaults();
  return defaults;
}

}  // namespace vd
