// The engine profiles file, engines.ini: a user's overrides of the built-in engine table, so that an
// engine that changes its markup can be followed without a new build.
//
// Form (one section per engine, any key left out keeps the value of the table the file starts from):
//
//   ; comment            (also "#"; blank lines are skipped)
//   base = classic       (optional, before any section: the built-in table the file starts from:
//                         classic, current or auto)
//   text = utf-8         (optional, before any section: the text of a run, gbk or utf-8; else the base's)
//   [baidu]              (sections baidu, 360, sogou, google, bing; letter case ignored)
//   block.end = <p id="page" > || <div id="page" >
//
// Request keys: scheme (http/https), host (a port may follow), path_and_query, encode_keyword
// (yes/no/plain), page_parameter, page_offset, page_factor, page_add (the page value is
// (page + page_offset) * page_factor + page_add), user_agent, headers (lines "Name: value").
// Reading keys: mode (markers/xpath/auto); for markers the marker pairs block, heading, anchor, title, link
// and unwrap, each as NAME.start and NAME.end; for xpath the expressions items, title, link (alternatives
// tried in order), abstract, and the optional marker pair scope. Then link_decode (google_url,
// bing_ck), redirect_prefix, verify.body, verify.address and no_results. XPath expressions are compiled
// when the file is read; one that does not compile is a bad line.
// A value is the text after the first "=", blanks around it dropped. Values that hold alternatives (the
// markers and the verify keys) separate them with " || "; each alternative is trimmed too, and one pair
// of double quotes around a whole alternative is dropped, so "<h3 " keeps its trailing space. The n-th
// start of a marker pairs with its n-th end, the last of the shorter list standing in for the missing
// ones; the pairs are tried in order (a pair that repeats an earlier one is dropped). An empty unwrap,
// redirect_prefix or verify value means none.
// mode auto reads pages by their structure alone, with no expressions; fallback (yes/no) reads a page
// on which the xpath expressions find nothing by its structure.
//
// The file is UTF-8 when all of it is valid UTF-8 (a byte order mark is skipped), else GBK. A line that
// cannot be used (an unknown section or key, a bad value, a line that is neither a section, a key nor a
// comment, a key given twice) is reported with its number and reason and ignored; every other line
// applies. All texts in and out of these functions are GBK.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "collect/engines/engine_profile.h"
#include "system/result.h"

namespace vd {

struct ProfileWarning {
  int line = 0;        // 1-based
  std::string reason;  // e.g. "unknown key 'blok.start'"
};

struct ProfileLoad {
  ProfileTable profiles;  // the base table with every usable line of the file applied
  std::vector<ProfileWarning> warnings;
  std::string path;  // the file read, as given
};

// Applies the file's bytes to base, or to the built-in table that its base line names.
ProfileLoad parse_profiles(std::string_view file_bytes, const ProfileTable& base = engine_profiles());

// Reads the file at path (GBK) over base (or the table its base line names). When the file is missing or
// cannot be read, the error is read_regular_file's and the value holds base and the path, no warnings.
Result<ProfileLoad> read_profiles_file(std::string_view path, const ProfileTable& base = engine_profiles());

// The table in the file's own form, every key of every engine, LF line ends. Parsing it over any base
// gives the table back.
std::string profiles_file_text(const ProfileTable& profiles);

// One line per warning, "PATH:LINE: REASON (line ignored)", each ended by LF; empty without warnings.
// For the front ends to show once at start.
std::string profile_warnings_text(const ProfileLoad& load);

// engines.ini in the folder of the settings file.
std::string default_profiles_path();

// Reads the file over base and makes its table the active one (base itself when the file was not read).
// For the front ends at start, with the current table as base; the result is read_profiles_file's.
Result<ProfileLoad> load_active_profiles(std::string_view path, const ProfileTable& base = engine_profiles());

}  // namespace vd
