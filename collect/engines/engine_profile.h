// The five search engines and their profiles: where a result page is requested, with which headers, and
// how its results are read, by markers or by the page's structure. The profiles are data, one row per
// engine in a table; the code that requests and reads pages reads every value from the row.
//
// Two tables are built in. classic: the request lines, user agent and markers of the engines of the early
// 2010s, kept exactly. current: https requests with a current browser's headers and structural reading
// of the pages the engines serve now (the default of both front ends). A profiles file overrides either
// key by key (profile_file.h).
//
// All texts are GBK. Markers are the literal bytes searched for (a double quote is a double quote).
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "collect/reading/xpath_expression.h"

namespace vd {

enum class SearchEngine { Baidu = 0, Search360 = 1, Sogou = 2, Google = 3, Bing = 4 };

inline constexpr int kEngineCount = 5;

// A start marker and an end marker; text_between cuts out what lies between them.
struct MarkerPair {
  std::string start;
  std::string end;
  bool operator==(const MarkerPair&) const = default;
};

// Marker pairs tried in order; the first that yields non-empty text wins. Most rows hold one pair; the
// block markers of Baidu and Sogou hold a second try for older markup.
using MarkerAlternatives = std::vector<MarkerPair>;

// The page value written after the page parameter: (page + page_offset) * page_factor + page_add,
// computed as a real number and written as number text.
struct PageValueRule {
  double page_offset = 0;
  double page_factor = 1;
  double page_add = 0;
  bool operator==(const PageValueRule&) const = default;
};

// How a page's results are found: by start and end markers in the page text, by XPath expressions over
// the parsed page, or by the page's structure alone (structure_reading.h), with no expressions.
enum class ExtractionMode { markers, xpath, automatic };

// What the structural reading selects (structured_page.h).
struct StructureRules {
  // Optional: the part of the page to parse, for speed (scoped_part); the expressions must give the same
  // results on that part as on the whole page.
  MarkerAlternatives scope;
  XPathExpression items;     // one node per result, in page order
  XPathExpression title;     // from the item: the title's node
  XPathAlternatives link;    // from the item: tried in order, the first non-empty value wins
  XPathExpression abstract;  // from the item: the summary's node; may be empty
  bool operator==(const StructureRules&) const = default;
};

// Rewrites of a link that an engine wraps in an address of its own; each applies only to links of its
// form and leaves others alone.
enum class LinkDecoder {
  google_url,  // Google's "/url?q=TARGET&..." (or url=): TARGET, percent-decoded once
  bing_ck,     // Bing's "https://www.bing.com/ck/a?...&u=a1BASE64URL...": the decoded target
};

// Signs that an engine answered with a verification page (a captcha) instead of results.
struct VerificationSigns {
  // Texts found anywhere in the page text, letter case ignored.
  std::vector<std::string> body_texts;
  // Signs in the final address of the request (after redirects): one beginning with "/" matches when
  // the address's path begins with it; any other is a host name, matched when the address's host is that
  // name or ends with "." and that name. Letter case ignored.
  std::vector<std::string> final_addresses;
  bool operator==(const VerificationSigns&) const = default;
};

struct EngineProfile {
  SearchEngine engine = SearchEngine::Baidu;
  std::string host;            // the public web search host (a port may follow), put after the scheme
  std::string path_and_query;  // up to the keyword, e.g. "/s?wd="
  // percent_encode the keyword (its UTF-8 bytes; every byte, or with keep_plain_bytes the plain ones
  // kept); false: its GBK bytes as they are, but for the bytes that would change the request ("#", "&",
  // "%", "+", blanks and control bytes), which are percent-escaped.
  bool encode_keyword = true;
  std::string page_parameter;  // e.g. "&pn="
  PageValueRule page_value;

  MarkerAlternatives block;    // the result list in the page
  MarkerAlternatives heading;  // one result heading in the list, searched from the walk position
  MarkerAlternatives anchor;   // the first anchor of a heading
  MarkerAlternatives title;    // the anchor text, cut from the anchor followed by its end marker
  MarkerAlternatives link;     // the raw link inside the anchor

  // A wrapped target inside the raw link (Google's "/url?q=...&amp;"); empty: the raw link is the link.
  MarkerAlternatives link_unwrap;
  // A raw link holding this anywhere (letter case ignored) is resolved by a redirect query; empty: none.
  std::string redirect_prefix;

  VerificationSigns verification;

  std::string scheme = "http";         // "http" or "https"
  bool keep_plain_bytes = false;       // with encode_keyword: letters, digits and ",-./" stay as they are
  std::string user_agent{};            // empty: the web layer's default agent
  std::vector<std::string> headers{};  // further request header lines, e.g. "Accept-Language: zh-CN"
  ExtractionMode mode = ExtractionMode::markers;
  StructureRules structure{};                // with mode xpath
  std::vector<LinkDecoder> link_decoders{};  // applied to each link in order
  // Texts (letter case ignored) of the engine's own page for a search without results. A page that gives
  // no results, is no verification page and holds none of these has a structure the table does not know.
  // Empty: every page without results is taken for the end of results.
  std::vector<std::string> no_results{};
  // A page on which the expressions (mode xpath) find nothing, and that is neither a verification page
  // nor a page without results, is read by its structure instead, and the run says so.
  bool structure_fallback = false;

  bool operator==(const EngineProfile&) const = default;
};

using ProfileTable = std::array<EngineProfile, kEngineCount>;

// The built-in tables, indexed by SearchEngine. Live for the program's life; thread-safe to read. The
// classic table has no Bing of its own: its Bing row is the current one.
const ProfileTable& classic_profiles();
const ProfileTable& current_profiles();
// The current table's requests, headers, verification and no-results signs, every page read by its
// structure alone.
const ProfileTable& auto_profiles();
// The classic table and its rows, under the names the core has always used.
const ProfileTable& engine_profiles();
const EngineProfile& engine_profile(SearchEngine engine);
// The rows both tables start from: the classic engines' rows and a marker row for Bing.
ProfileTable builtin_marker_rows();
// The current table in the profiles file's form, as it is built in (UTF-8).
std::string_view current_table_text();
// "classic", "current" or "auto"; nullptr for any other name.
const ProfileTable* profile_table_named(std::string_view name);

// The profiles that runs use: the classic table until a front end sets others (the current table, or a
// profiles file read at start). A run holds the snapshot it read for the length of a page, so setting a
// new table while a run goes on is safe and takes effect at the next page. Thread-safe.
std::shared_ptr<const ProfileTable> active_profiles();
void set_active_profiles(ProfileTable profiles);
void reset_active_profiles();

// The engine's name in profiles files and on the command line: "baidu", "360", "sogou", "google", "bing".
const char* engine_name(SearchEngine engine);
std::optional<SearchEngine> engine_by_name(std::string_view name);
// The engine's radio button caption, GBK: 百度, 360, 搜狗, 谷歌, 必应.
const std::string& engine_caption(SearchEngine engine);

// The engine of the first checked radio button in the order Baidu, 360, Sogou, Google, Bing; none when
// no button is checked.
std::optional<SearchEngine> select_engine(const std::array<bool, kEngineCount>& buttons);

// scheme + "://" + host + path and query + keyword (in the profile's form) + page parameter + page value.
// page is 1 or more.
std::string build_request_url(const EngineProfile& profile, std::string_view keyword, std::int32_t page);
std::string build_request_url(SearchEngine engine, std::string_view keyword, std::int32_t page);

// The keyword as the profile puts it into the address.
std::string keyword_in_address(const EngineProfile& profile, std::string_view keyword);

// The header lines a page request of the profile carries besides the web layer's own: "User-Agent: "
// and the agent when the profile names one, then the profile's lines, each ended by CR LF.
std::string request_header_text(const EngineProfile& profile);

}  // namespace vd
