/*
 * Builds the built-in profile tables, keeps the process-wide active table, maps engines to their
 * names and captions, and assembles a page request's address and extra header lines from a
 * profile. The classic and auto tables are each made once, on first use, from builtin_marker_rows
 * and current_profiles; engine_profiles and engine_profile are the classic table under other
 * names. The active table is a shared_ptr that is replaced under a mutex, so a caller that holds a
 * snapshot keeps it alive after a later set. build_request_url joins scheme, host, path, the
 * keyword in the profile's form and the computed page value.
 */
#include "collect/engines/engine_profile.h"

#include <initializer_list>
#include <mutex>

#include "text/gbk_literal.h"
#include "text/numbers.h"
#include "text/text_ops.h"
#include "web/percent_encoding.h"

namespace vd {

using namespace vd::literals;

namespace {

// Markers shared by every engine.
const MarkerAlternatives kTitleMarkers = {{">", "</a>"}};
const MarkerAlternatives kLinkMarkers = {{"href=\"", "\""}};

}  // namespace

// Rows are listed in SearchEngine order because every table is indexed by
// static_cast<int>(engine). Page value for Baidu, {-1, 10}: page 1 gives (1 - 1) * 10 + 0 = 0 and
// page 3 gives 20. For Bing, {-1, 10, 1}: page 2 gives 11. For 360, {0, 1}: page 1 gives 1.
ProfileTable builtin_marker_rows() {
  return {{
      {.engine = SearchEngine::Baidu,
       .host = "www.baidu.com",
       .path_and_query = "/s?wd=",
       .encode_keyword = true,
       .page_parameter = "&pn=",
       .page_value = {-1, 10},
       .block = {{"<div id=\"content_left\">", "<p id=\"page\" >"},
                 {"<div id=\"content_left\">", "<p id=\"page\">"}},
       .heading = {{"<h3 ", "</h3>"}},
       .anchor = {{"<a ", "</a>"}},
       .title = kTitleMarkers,
       .link = kLinkMarkers,
       .link_unwrap = {},
       .redirect_prefix = "http://www.baidu.com/link?url=",
       .verification = {.body_texts = {"百度安全验证"_gbk}, .final_addresses = {"wappass.baidu.com"}}},
      {.engine = SearchEngine::Search360,
       .host = "www.so.com",
       .path_and_query = "/s?q=",
       .encode_keyword = true,
       .page_parameter = "&pn=",
       .page_value = {0, 1},
       .block = {{"<ul id=\"m-result\" class=\"result\">", "<div id=\"page\">"}},
       .heading = {{"<h3", "</h3>"}},
       .anchor = {{"<a ", "</a>"}},
       .title = kTitleMarkers,
       .link = kLinkMarkers,
       .link_unwrap = {},
       .redirect_prefix = {},
       .verification = {.body_texts = {"访问异常"_gbk}, .final_addresses = {"qcaptcha.so.com"}}},
      {.engine = SearchEngine::Sogou,
       .host = "www.sogou.com",
       .path_and_query = "/web?query=",
       .encode_keyword = true,
       .page_parameter = "&page=",
       .page_value = {0, 1},
       .block = {{"<div class=\"results\" >", "<table id=\"hint_container\""},
                 {"<div class=\"results\">", "<table id=\"hint_container\""}},
       .heading = {{"<h3", "</h3>"}},
       .anchor = {{"<a", "</a>"}},
       .title = kTitleMarkers,
       .link = kLinkMarkers,
       .link_unwrap = {},
       .redirect_prefix = {},
       .verification = {.body_texts = {"seccodeForm"}, .final_addresses = {"/antispider"}}},
      {.engine = SearchEngine::Google,
       .host = "www.google.com",
       .path_and_query = "/search?q=",
       .encode_keyword = false,
       .page_parameter = "&start=",
       .page_value = {-1, 10},
       .block = {{"<ol", "</ol>"}},
       .heading = {{"<h3", "</h3>"}},
       .anchor = {{"<a ", "</a>"}},
       .title = kTitleMarkers,
       .link = kLinkMarkers,
       .link_unwrap = {{"/url?q=", "&amp;"}},
       .redirect_prefix = {},
       .verification = {.body_texts = {"unusual traffic"}, .final_addresses = {"/sorry/"}}},
      // The markers of Bing's result list of every year, for a profiles file that sets mode = markers.
      {.engine = SearchEngine::Bing,
       .host = "www.bing.com",
       .path_and_query = "/search?q=",
       .encode_keyword = true,
       .page_parameter = "&first=",
       .page_value = {-1, 10, 1},
       .block = {{"<ol id=\"b_results\"", "</ol>"}},
       .heading = {{"<h2", "</h2>"}},
       .anchor = {{"<a ", "</a>"}},
       .title = kTitleMarkers,
       .link = kLinkMarkers,
       .link_unwrap = {},
       .redirect_prefix = {},
       .verification = {}},
  }};
}

// Built once inside a function-local static, so the first call pays for the copy and later calls
// share it. This needs current_profiles to be callable while the classic table is being built.
const ProfileTable& classic_profiles() {
  static const ProfileTable profiles = [] {
    ProfileTable table = builtin_marker_rows();
    // The marker row for Bing from builtin_marker_rows is replaced here by the current table's
    // Bing row.
    table[static_cast<int>(SearchEngine::Bing)] = current_profiles()[static_cast<int>(SearchEngine::Bing)];
    // The classic table reads as it always did: a page its rules do not read gives nothing.
    table[static_cast<int>(SearchEngine::Bing)].structure_fallback = false;
    return table;
  }();
  return profiles;
}

// Code that asks for "the engine profiles" without naming a table gets the classic one.
const ProfileTable& engine_profiles() { return classic_profiles(); }

const EngineProfile& engine_profile(SearchEngine engine) {
  return engine_profiles()[static_cast<int>(engine)];
}

// The names are compared exactly; choose_base lower-cases the name before calling this.
const ProfileTable* profile_table_named(std::string_view name) {
  if (name == "classic") return &classic_profiles();
  if (name == "current") return &current_profiles();
  if (name == "auto") return &auto_profiles();
  return nullptr;
}

namespace {

// The lock guards only the pointer. Readers copy the shared_ptr and then read the table without
// holding the lock.
struct ActiveTable {
  std::mutex mutex;
  // Starts as a copy of the classic table, so runs have a table before any front end sets one.
  std::shared_ptr<const ProfileTable> table = std::make_shared<const ProfileTable>(engine_profiles());
};

// Built on first use, which keeps it from depending on the order in which globals are initialised.
ActiveTable& active_table() {
  static ActiveTable active;
  return active;
}

// Indexed by SearchEngine value, so the order must follow the enum.
constexpr const char* kEngineNames[kEngineCount] = {"baidu", "360", "sogou", "google", "bing"};

// Bytes that would change a request if they stood raw in the query: they end the address ("#"), start a
// parameter ("&"), begin an escape ("%"), mean a blank ("+"), or cannot stand in an address at all.
bool changes_request(unsigned char c) {
  // Bytes 0x80 and above are not in this set, so the GBK bytes of a keyword pass through
  // unchanged.
  return c == '#' || c == '&' || c == '%' || c == '+' || c == ' ' || c < 0x20 || c == 0x7F;
}

// Escapes only the bytes that changes_request picks. For example, "a&b c" becomes "a%26b%20c": '&'
// is 0x26, giving '2' and '6'.
std::string raw_keyword(std::string_view keyword) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string form;
  form.reserve(keyword.size());
  for (const unsigned char c : keyword) {
    if (changes_request(c)) {
      form += '%';
      form += kHex[c >> 4];
      form += kHex[c & 15];
    } else {
      form += static_cast<char>(c);
    }
  }
  return form;
}

}  // namespace

// Returns a copy of the pointer taken under the lock. The table it points to stays alive for as
// long as that copy does.
std::shared_ptr<const ProfileTable> active_profiles() {
  ActiveTable& active = active_table();
  std::lock_guard lock(active.mutex);
  return active.table;
}

// The new table is allocated before the lock is taken, so the lock is held only for the swap. The
// old table is freed when its last snapshot is released.
void set_active_profiles(ProfileTable profiles) {
  auto table = std::make_shared<const ProfileTable>(std::move(profiles));
  ActiveTable& active = active_table();
  std::lock_guard lock(active.mutex);
  active.table = std::move(table);
}

// Each row keeps the requests, headers and signs of the current table. Its XPath rules are cleared
// and its fallback is turned off, because every page is already read by structure.
const ProfileTable& auto_profiles() {
  static const ProfileTable profiles = [] {
    ProfileTable table = current_profiles();
    for (EngineProfile& profile : table) {
      profile.mode = ExtractionMode::automatic;
      profile.structure = {};
      profile.structure_fallback = false;
    }
    return table;
  }();
  return profiles;
}

// Puts back the classic table that the active table starts with.
void reset_active_profiles() { set_active_profiles(engine_profiles()); }

// There is no range check: engine must be one of the five values.
const char* engine_name(SearchEngine engine) { return kEngineNames[static_cast<int>(engine)]; }

// The name is lower-cased first, so "Baidu" and "BAIDU" both find Baidu.
std::optional<SearchEngine> engine_by_name(std::string_view name) {
  const std::string lower = ascii_lower(name);
  for (int i = 0; i < kEngineCount; ++i) {
    if (lower == kEngineNames[i]) return static_cast<SearchEngine>(i);
  }
  return std::nullopt;
}

const std::string& engine_caption(SearchEngine engine) {
  static const std::string captions[kEngineCount] = {"百度"_gbk, "360", "搜狗"_gbk, "谷歌"_gbk, "必应"_gbk};
  return captions[static_cast<int>(engine)];
}

// The first checked button wins when more than one is checked.
std::optional<SearchEngine> select_engine(const std::array<bool, kEngineCount>& buttons) {
  for (int i = 0; i < kEngineCount; ++i) {
    if (buttons[i]) return static_cast<SearchEngine>(i);
  }
  return std::nullopt;
}

// Worked example: a Baidu profile with page 3 gives (3 + -1) * 10 + 0 = 20. page_add is 0 unless a
// row sets it.
std::string build_request_url(const EngineProfile& profile, std::string_view keyword, std::int32_t page) {
  // Computed as a real, so that no page number can overflow an integer here.
  const double value =
      (static_cast<double>(page) + profile.page_value.page_offset) * profile.page_value.page_factor +
      profile.page_value.page_add;
  std::string url = profile.scheme;
  url += "://";
  url += profile.host;
  url += profile.path_and_query;
  url += keyword_in_address(profile, keyword);
  url += profile.page_parameter;
  url += real_text(value);
  return url;
}

// encode_keyword selects percent_encode, keeping plain bytes when the profile asks for it.
// Otherwise the keyword's bytes stay raw, with only the bytes that change a request escaped.
std::string keyword_in_address(const EngineProfile& profile, std::string_view keyword) {
  return profile.encode_keyword ? percent_encode(keyword, profile.keep_plain_bytes) : raw_keyword(keyword);
}

// An empty user_agent adds no line, so the web layer's own agent stays. The result is empty when
// the profile has neither an agent nor header lines.
std::string request_header_text(const EngineProfile& profile) {
  std::string text;
  if (!profile.user_agent.empty()) text += "User-Agent: " + profile.user_agent + "\r\n";
  for (const std::string& line : profile.headers) text += line + "\r\n";
  return text;
}

// Reads the classic table, not the active one.
std::string build_request_url(SearchEngine engine, std::string_view keyword, std::int32_t page) {
  return build_request_url(engine_profile(engine), keyword, page);
}

}  // namespace vd
