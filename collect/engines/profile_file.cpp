/*
 * Reads and writes the engine profiles file: "[engine]" sections of "key = value" lines that
 * override fields of a base table. Parser takes the lines in order and applies each key to its own
 * copy of the base table. "base" and "text" lines before the first section may replace that table
 * or choose the run's text encoding. Each rejected line becomes a warning carrying its line
 * number, and the line changes nothing. Marker start and end values are held in given_ until every
 * line is read, then paired by apply_markers. profiles_file_text writes a table back in the same
 * key form, and load_active_profiles reads a file and installs its table as the active one.
 */
#include "collect/engines/profile_file.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <map>
#include <optional>

#include "collect/links/link_decoders.h"
#include "system/disk_file.h"
#include "system/settings_file.h"
#include "text/encoding.h"
#include "text/numbers.h"
#include "text/text_ops.h"

namespace vd {

namespace {

// The separator between alternatives. The blanks on both sides are part of it, so a lone "||" does
// not split a value.
constexpr std::string_view kSeparator = " || ";

// One marker field of a row. The name gets ".start" or ".end" added in the file, and field reaches
// the row's MarkerAlternatives.
struct MarkerKey {
  const char* name;
  MarkerAlternatives& (*field)(EngineProfile&);
  // Only "unwrap" and "scope" accept an empty value; apply_markers turns an empty value into no
  // pairs at all.
  bool required;  // false: an empty value means "none"
};

// The index into this array is also the second index of given_, so entries may be appended but not
// reordered while a parse is running.
const MarkerKey kMarkerKeys[] = {
    {"block", [](EngineProfile& p) -> MarkerAlternatives& { return p.block; }, true},
    {"heading", [](EngineProfile& p) -> MarkerAlternatives& { return p.heading; }, true},
    {"anchor", [](EngineProfile& p) -> MarkerAlternatives& { return p.anchor; }, true},
    {"title", [](EngineProfile& p) -> MarkerAlternatives& { return p.title; }, true},
    {"link", [](EngineProfile& p) -> MarkerAlternatives& { return p.link; }, true},
    {"unwrap", [](EngineProfile& p) -> MarkerAlternatives& { return p.link_unwrap; }, false},
    {"scope", [](EngineProfile& p) -> MarkerAlternatives& { return p.structure.scope; }, false},
};
constexpr int kMarkerKeyCount = sizeof kMarkerKeys / sizeof kMarkerKeys[0];

// The XPath keys of a structural entry; link holds alternatives, the others one expression each.
struct XPathKey {
  const char* name;
  // A pointer to the StructureRules member that the key sets. Link has no single member because it
  // holds a list of alternatives.
  XPathExpression StructureRules::*single;  // nullptr for link
};
// "title" here is the bare key. "title.start" and "title.end" fall through to the marker keys in
// apply_marker.
const XPathKey kXPathKeys[] = {{"items", &StructureRules::items},
                               {"title", &StructureRules::title},
                               {"link", nullptr},
                               {"abstract", &StructureRules::abstract}};

// Keys whose value is a list of texts separated by " || ".
struct TextListKey {
  const char* name;
  std::vector<std::string>& (*field)(EngineProfile&);
};
const TextListKey kTextListKeys[] = {
    {"headers", [](EngineProfile& p) -> std::vector<std::string>& { return p.headers; }},
    {"no_results", [](EngineProfile& p) -> std::vector<std::string>& { return p.no_results; }},
};

bool is_blank(char c) { return c == ' ' || c == '\t'; }

// Only spaces and tabs are trimmed from the front. The back also loses a '\r', so files with CR LF
// line ends read the same as files with LF.
std::string_view trimmed(std::string_view text) {
  while (!text.empty() && is_blank(text.front())) text.remove_prefix(1);
  while (!text.empty() && (is_blank(text.back()) || text.back() == '\r')) text.remove_suffix(1);
  return text;
}

// Trimmed, then one pair of double quotes around the whole dropped.
std::string unquoted(std::string_view text) {
  // The quotes are dropped only after trimming, so '"  x  "' keeps its inner blanks.
  text = trimmed(text);
  if (text.size() >= 2 && text.front() == '"' && text.back() == '"') text = text.substr(1, text.size() - 2);
  return std::string(text);
}

// The form unquoted() reads back as the same text.
std::string quoted_if_needed(std::string_view text) {
  // A text that begins or ends with a blank, or that is already wrapped in quotes, gets an outer
  // pair of quotes. For example, '"a"' is written as '""a""', and unquoted strips one pair to give
  // back '"a"'.
  const bool needs = !text.empty() && (is_blank(text.front()) || is_blank(text.back()) ||
                                       (text.size() >= 2 && text.front() == '"' && text.back() == '"'));
  return needs ? "\"" + std::string(text) + "\"" : std::string(text);
}

// Splits the value on " || " and unquotes each piece. For example, 'x || "  y"' gives ["x", "
// y"]. A blank value gives an empty list, which callers take to mean "none".
std::vector<std::string> alternatives_of(std::string_view value) {
  std::vector<std::string> pieces;
  if (trimmed(value).empty()) return pieces;
  for (;;) {
    const std::size_t at = value.find(kSeparator);
    pieces.push_back(unquoted(value.substr(0, at)));
    if (at == std::string_view::npos) break;
    value.remove_prefix(at + kSeparator.size());
  }
  return pieces;
}

// Undoes alternatives_of: the pieces are joined by the separator and quoted where needed.
std::string alternatives_text(const std::vector<std::string>& pieces) {
  std::string text;
  for (const std::string& piece : pieces) {
    if (!text.empty()) text += kSeparator;
    text += quoted_if_needed(piece);
  }
  return text;
}

// Counts the space as well as control bytes. It is used for address parts, which must hold no
// blanks.
bool has_blank_or_control(std::string_view text) {
  for (unsigned char c : text) {
    if (c <= ' ' || c == 0x7F) return true;
  }
  return false;
}

// Allows spaces and rejects only control bytes. It is used for agent and header texts.
bool has_control(std::string_view text) {
  for (unsigned char c : text) {
    if (c < ' ' || c == 0x7F) return true;
  }
  return false;
}

const TextListKey* text_list_key(std::string_view key) {
  for (const TextListKey& list : kTextListKeys)
    if (key == list.name) return &list;
  return nullptr;
}

const XPathKey* xpath_key_named(std::string_view key) {
  for (const XPathKey& xpath_key : kXPathKeys)
    if (key == xpath_key.name) return &xpath_key;
  return nullptr;
}

// Letters, digits, '.', '-' and ':' are allowed, so a host may carry a port ("example.com:8080").
// An empty text is not a host name.
bool is_host_name(std::string_view text) {
  if (text.empty()) return false;
  for (unsigned char c : text) {
    const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' ||
                    c == '-' || c == ':';
    if (!ok) return false;
  }
  return true;
}

// Case-insensitive. Anything other than the eight words listed gives nullopt, which callers report
// as a bad value.
std::optional<bool> boolean_of(std::string_view text) {
  const std::string lower = ascii_lower(text);
  if (lower == "yes" || lower == "true" || lower == "1" || lower == "on") return true;
  if (lower == "no" || lower == "false" || lower == "0" || lower == "off") return false;
  return std::nullopt;
}

// std::from_chars does not accept a leading '+', so it is stripped first. The whole text must be
// consumed, and inf or nan is rejected, so "1x" and "inf" give nullopt.
std::optional<double> real_of(std::string_view text) {
  if (text.empty()) return std::nullopt;
  if (text.front() == '+') text.remove_prefix(1);
  double value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size() || !std::isfinite(value)) return std::nullopt;
  return value;
}

// What the file gives for one side of a marker, kept until every line is read.
struct GivenSide {
  // nullopt means the side was never given. An empty vector means it was given with an empty
  // value, which apply_markers reads as "clear the field".
  std::optional<std::vector<std::string>> values;
  // Kept so that a pairing warning can point at the line that gave the lone side.
  int line = 0;
};

struct GivenMarker {
  GivenSide start;
  GivenSide end;
};

class Parser {
 public:
  // The base table is copied, so the caller's table is never changed.
  explicit Parser(const ProfileTable& base) { load_.profiles = base; }

  ProfileLoad run(std::string_view bytes) {
    // A UTF-8 byte order mark is dropped. Valid UTF-8 is converted to GBK, and anything else is
    // taken to be GBK already.
    if (bytes.starts_with("\xEF\xBB\xBF")) bytes.remove_prefix(3);
    const std::string text = is_valid_utf8(bytes) ? utf8_to_gbk(bytes) : std::string(bytes);
    std::string_view rest = text;
    // Line numbers count from 1 and include blank and comment lines, so warnings match the
    // editor's numbering.
    int number = 0;
    while (!rest.empty()) {
      const std::size_t end = rest.find('\n');
      ++number;
      read_line(number, rest.substr(0, end));
      if (end == std::string_view::npos) break;
      rest.remove_prefix(end + 1);
    }
    // Runs only after every line has been read, so a marker's .start and .end may appear in either
    // order.
    apply_markers();
    if (text_) {
      for (EngineProfile& profile : load_.profiles) profile.text = *text_;
    }
    return std::move(load_);
  }

 private:
  void warn(int line, std::string reason) { load_.warnings.push_back({line, std::move(reason)}); }

  // "base = classic|current" before the first section: the table the file's keys apply to.
  void choose_base(int number, const std::string& name) {
    // Any name that profile_table_named knows is accepted, which includes "auto".
    const ProfileTable* table = profile_table_named(ascii_lower(name));
    if (table == nullptr)
      return warn(number, "bad value for base: '" + name + "' (classic, current or auto)");
    if (base_line_ != 0) return warn(number, "base already given on line " + std::to_string(base_line_));
    // Replaces the whole working table. Only lines before the first section reach this, so no
    // section key has been applied yet.
    load_.profiles = *table;
    base_line_ = number;
  }

  // "text = gbk|utf-8" before the first section: the text of a run with the table.
  void choose_text(int number, const std::string& name) {
    const std::string lower = ascii_lower(name);
    // "utf8" and "utf-8" both choose UTF-8.
    if (lower != "gbk" && lower != "utf-8" && lower != "utf8")
      return warn(number, "bad value for text: '" + name + "' (gbk or utf-8)");
    if (text_line_ != 0) return warn(number, "text already given on line " + std::to_string(text_line_));
    text_ = lower == "gbk" ? TextEncoding::gbk : TextEncoding::utf8;
    text_line_ = number;
  }

  void read_line(int number, std::string_view raw) {
    const std::string_view line = trimmed(raw);
    if (line.empty() || line.front() == ';' || line.front() == '#') return;
    if (line.front() == '[') {
      // in_section_ is set even for a broken or unknown section. Its keys are then skipped with a
      // warning instead of being read as keys from before any section.
      in_section_ = true;
      engine_.reset();
      ignored_section_line_ = number;
      if (line.back() != ']') return warn(number, "broken section line, no closing ']'");
      const std::string name(trimmed(line.substr(1, line.size() - 2)));
      engine_ = engine_by_name(name);
      if (!engine_)
        return warn(number, "unknown engine section [" + name + "] (baidu, 360, sogou, google or bing)");
      ignored_section_line_ = 0;
      return;
    }
    const std::size_t equals = line.find('=');
    if (equals == std::string_view::npos)
      return warn(number, "broken line, neither [section] nor key = value");
    // Keys are lower-cased, so "Host" and "host" are the same key for the duplicate check.
    const std::string key = ascii_lower(trimmed(line.substr(0, equals)));
    const std::string_view value = trimmed(line.substr(equals + 1));
    if (key.empty()) return warn(number, "broken line, no key before '='");
    if (!in_section_ && key == "base") return choose_base(number, unquoted(value));
    if (!in_section_ && key == "text") return choose_text(number, unquoted(value));
    if (!in_section_) return warn(number, "key '" + key + "' before any [engine] section");
    if (!engine_) return warn(number, "key in the section of line " + std::to_string(ignored_section_line_));
    const int engine = static_cast<int>(*engine_);
    // Duplicates are tracked per engine and key across the whole file, so a second section with
    // the same engine name cannot give a key again.
    const auto [seen, first] = seen_keys_.try_emplace({engine, key}, number);
    if (!first) {
      return warn(number, "key '" + key + "' already given on line " + std::to_string(seen->second));
    }
    if (std::string reason = apply(engine, key, value, number); !reason.empty()) {
      // A rejected value is forgotten, so a later line with the same key may still supply it.
      seen_keys_.erase({engine, key});
      warn(number, reason);
    }
  }

  // Empty when the value was taken; else the reason it was not.
  std::string apply(int engine, const std::string& key, std::string_view value, int number) {
    // Each branch checks the value before assigning, so a rejected value leaves the row as it was.
    EngineProfile& profile = load_.profiles[engine];
    const std::string text = unquoted(value);
    if (key == "host") {
      if (!is_host_name(text)) return "bad value for host: '" + text + "' is not a host name";
      profile.host = text;
    } else if (key == "path_and_query") {
      if (text.empty() || text.front() != '/' || has_blank_or_control(text)) {
        return "bad value for path_and_query: it must begin with '/' and hold no blanks";
      }
      profile.path_and_query = text;
    } else if (key == "page_parameter") {
      if (has_blank_or_control(text)) return "bad value for page_parameter: it must hold no blanks";
      profile.page_parameter = text;
    } else if (key == "encode_keyword") {
      // "plain" means percent-encoding with plain bytes kept. "yes" or "no" turns that keeping off
      // again.
      const bool plain = ascii_lower(text) == "plain";
      const std::optional<bool> on = plain ? true : boolean_of(text);
      if (!on) return "bad value for encode_keyword: '" + text + "' (yes, no or plain)";
      profile.encode_keyword = *on;
      profile.keep_plain_bytes = plain;
    } else if (key == "page_offset" || key == "page_factor") {
      const std::optional<double> number_value = real_of(text);
      if (!number_value) return "bad value for " + key + ": '" + text + "' is not a number";
      (key == "page_offset" ? profile.page_value.page_offset : profile.page_value.page_factor) =
          *number_value;
    } else if (key == "redirect_prefix") {
      // Any text is accepted here, including empty, which turns redirect resolution off.
      profile.redirect_prefix = text;
    } else if (key == "scheme") {
      const std::string scheme = ascii_lower(text);
      if (scheme != "http" && scheme != "https")
        return "bad value for scheme: '" + text + "' (http or https)";
      profile.scheme = scheme;
    } else if (key == "page_add") {
      const std::optional<double> number_value = real_of(text);
      if (!number_value) return "bad value for page_add: '" + text + "' is not a number";
      profile.page_value.page_add = *number_value;
    } else if (key == "user_agent") {
      if (has_control(text)) return "bad value for user_agent: it must hold no control characters";
      profile.user_agent = text;
    } else if (key == "mode") {
      const std::string mode = ascii_lower(text);
      if (mode != "markers" && mode != "xpath" && mode != "auto")
        return "bad value for mode: '" + text + "' (markers, xpath or auto)";
      profile.mode = mode == "xpath"  ? ExtractionMode::xpath
                     : mode == "auto" ? ExtractionMode::automatic
                                      : ExtractionMode::markers;
    } else if (key == "fallback") {
      const std::optional<bool> on = boolean_of(text);
      if (!on) return "bad value for fallback: '" + text + "' (yes or no)";
      profile.structure_fallback = *on;
    } else if (key == "link_decode") {
      std::vector<LinkDecoder> decoders;
      // alternatives_of is given the raw value, so each decoder name is unquoted on its own. An
      // empty value gives no decoders.
      for (const std::string& name : alternatives_of(value)) {
        LinkDecoder decoder{};
        if (!link_decoder_by_name(ascii_lower(name), decoder))
          return "bad value for link_decode: '" + name + "' (google_url or bing_ck)";
        decoders.push_back(decoder);
      }
      profile.link_decoders = std::move(decoders);
    } else if (const TextListKey* list = text_list_key(key)) {
      // Every item is checked before the list is assigned, so one bad item leaves the old list
      // whole.
      std::vector<std::string> texts = alternatives_of(value);
      for (const std::string& item : texts) {
        if (item.empty()) return "bad value for " + key + ": an empty alternative";
        if (has_control(item)) return "bad value for " + key + ": it must hold no control characters";
        if (key == "headers" && item.find(':') == std::string::npos)
          return "bad value for headers: '" + item + "' is not a header line (Name: value)";
      }
      list->field(profile) = std::move(texts);
    } else if (const XPathKey* xpath_key = xpath_key_named(key)) {
      return apply_xpath(profile, *xpath_key, value);
    } else if (key == "verify.body" || key == "verify.address") {
      std::vector<std::string> signs = alternatives_of(value);
      for (const std::string& sign : signs) {
        if (sign.empty()) return "bad value for " + key + ": an empty alternative";
        // A sign starting with '/' is a path and needs only to be free of blanks. Any other sign
        // must be a host name without a port.
        if (key == "verify.address" &&
            !(sign.front() == '/' ? !has_blank_or_control(sign)
                                  : is_host_name(sign) && sign.find(':') == std::string::npos)) {
          return "bad value for verify.address: '" + sign + "' is neither a /path nor a host name";
        }
      }
      (key == "verify.body" ? profile.verification.body_texts : profile.verification.final_addresses) =
          std::move(signs);
    } else {
      // Keys that none of the branches above know end up here, and unknown keys are reported from
      // there.
      return apply_marker(engine, key, value, number);
    }
    return {};
  }

  // Each expression is compiled here, once; one that does not compile leaves the key as it was.
  static std::string apply_xpath(EngineProfile& profile, const XPathKey& key, std::string_view value) {
    XPathAlternatives expressions;
    for (const std::string& source : alternatives_of(value)) {
      // Compiled while reading, so a bad expression is reported with its line and never reaches a
      // run.
      Result<XPathExpression> expression = XPathExpression::compile(source);
      if (!expression.ok())
        return "bad XPath for " + std::string(key.name) + ": '" + source + "' (" + expression.message() + ")";
      if (expression->empty()) return "bad value for " + std::string(key.name) + ": an empty alternative";
      expressions.push_back(std::move(*expression));
    }
    if (key.single == nullptr) {
      profile.structure.link = std::move(expressions);
      return {};
    }
    if (expressions.size() > 1) return "bad value for " + std::string(key.name) + ": one expression only";
    // An empty value clears the expression. This is how an optional field such as abstract is
    // switched off.
    profile.structure.*key.single = expressions.empty() ? XPathExpression() : std::move(expressions.front());
    return {};
  }

  std::string apply_marker(int engine, const std::string& key, std::string_view value, int number) {
    // The last dot splits the key: "block.start" gives name "block" and side "start". A key with
    // no dot has an empty side and so matches no marker key.
    const std::size_t dot = key.rfind('.');
    const std::string side = dot == std::string::npos ? std::string() : key.substr(dot + 1);
    const std::string name = dot == std::string::npos ? key : key.substr(0, dot);
    for (int m = 0; m < kMarkerKeyCount; ++m) {
      if (name != kMarkerKeys[m].name || (side != "start" && side != "end")) continue;
      std::vector<std::string> markers = alternatives_of(value);
      for (const std::string& marker : markers) {
        if (marker.empty()) return "bad value for " + key + ": an empty alternative";
      }
      // Required marker keys reject an empty value here, so only unwrap and scope can reach
      // apply_markers empty.
      if (markers.empty() && kMarkerKeys[m].required)
        return "bad value for " + key + ": a marker cannot be empty";
      GivenSide& given = side == "start" ? given_[engine][m].start : given_[engine][m].end;
      given.values = std::move(markers);
      given.line = number;
      return {};
    }
    return "unknown key '" + key + "'";
  }

  // Pairs each marker's starts and ends once every line is read, so that the two keys may come in
  // either order.
  void apply_markers() {
    for (int engine = 0; engine < kEngineCount; ++engine) {
      for (int m = 0; m < kMarkerKeyCount; ++m) {
        const GivenMarker& given = given_[engine][m];
        if (!given.start.values && !given.end.values) continue;
        MarkerAlternatives& pairs = kMarkerKeys[m].field(load_.profiles[engine]);
        // Either side given empty clears every pair, whatever the other side holds.
        if ((given.start.values && given.start.values->empty()) ||
            (given.end.values && given.end.values->empty())) {
          pairs.clear();  // an empty unwrap: none
          continue;
        }
        std::vector<std::string> starts, ends;
        // The sides not given in the file keep the base row's markers, split back into starts and
        // ends.
        for (const MarkerPair& pair : pairs) {
          starts.push_back(pair.start);
          ends.push_back(pair.end);
        }
        if (given.start.values) starts = *given.start.values;
        if (given.end.values) ends = *given.end.values;
        // This happens when the base row has no pairs and the file gives only one side. The lone
        // side is dropped with a warning.
        if (starts.empty() || ends.empty()) {
          const GivenSide& lone = given.start.values ? given.start : given.end;
          const std::string missing =
              std::string(kMarkerKeys[m].name) + (given.start.values ? ".end" : ".start");
          warn(lone.line, "no " + missing + " to pair with");
          continue;
        }
        MarkerAlternatives merged;
        // Starts and ends are paired by position, and the shorter list repeats its last item. For
        // example, starts [X] with base ends [B1, B2] give (X, B1) and (X, B2).
        for (std::size_t i = 0; i < std::max(starts.size(), ends.size()); ++i) {
          MarkerPair pair{starts[std::min(i, starts.size() - 1)], ends[std::min(i, ends.size() - 1)]};
          // A pair tried again cannot find anything new.
          if (std::find(merged.begin(), merged.end(), pair) == merged.end())
            merged.push_back(std::move(pair));
        }
        pairs = std::move(merged);
      }
    }
  }

  ProfileLoad load_;
  std::optional<SearchEngine> engine_;
  bool in_section_ = false;
  int base_line_ = 0;
  // Zero when the current section was read without trouble.
  int ignored_section_line_ = 0;  // the unknown or broken section line whose keys are being skipped
  int text_line_ = 0;
  // From the text line; else the base table's.
  std::optional<TextEncoding> text_;
  // The line on which each (engine, key) was first taken, used for duplicate warnings.
  std::map<std::pair<int, std::string>, int> seen_keys_;
  // Indexed by engine and then by the marker key's position in kMarkerKeys.
  GivenMarker given_[kEngineCount][kMarkerKeyCount];
};

void add_key(std::string& text, std::string_view key, std::string_view value) {
  text += key;
  // An empty value is written as "key =", which the parser reads back as an empty value.
  text += value.empty() ? " =\n" : " = ";
  if (!value.empty()) {
    text += value;
    text += '\n';
  }
}

}  // namespace

ProfileLoad parse_profiles(std::string_view file_bytes, const ProfileTable& base) {
  return Parser(base).run(file_bytes);
}

Result<ProfileLoad> read_profiles_file(std::string_view path, const ProfileTable& base) {
  // Only a regular file is read: a link is not followed, and a pipe or device at the path is neither read
  // nor waited for. A profiles file is a few kilobytes; the cap keeps a stray huge file out of memory.
  constexpr std::size_t kLargestProfilesFile = std::size_t{16} << 20;
  const Result<std::string> bytes = read_regular_file(path, kLargestProfilesFile);
  // A failed read still carries a load of the unchanged base table and the path, with no warnings.
  if (!bytes.ok()) return {bytes.code(), bytes.message(), ProfileLoad{base, {}, std::string(path)}};
  ProfileLoad load = parse_profiles(*bytes, base);
  // Set here rather than by the parser, so warnings from parse_profiles alone have an empty path.
  load.path = path;
  return load;
}

std::string profiles_file_text(const ProfileTable& profiles) {
  std::string text =
      "; verodero engine profiles. Keys left out keep the built-in value; alternatives are separated by\n"
      "; \" || \" and tried in order; the n-th .start pairs with the n-th .end.\n";
  // Written before the first section, the only place the parser accepts it.
  text += table_text(profiles) == TextEncoding::utf8 ? "\ntext = utf-8\n" : "\ntext = gbk\n";
  for (const EngineProfile& profile : profiles) {
    // kMarkerKeys reaches its fields through non-const references, so a copy of the const row is
    // read instead.
    EngineProfile row = profile;  // the marker keys reach their fields through a mutable row
    text += "\n[";
    text += engine_name(profile.engine);
    text += "]\n";
    add_key(text, "host", quoted_if_needed(profile.host));
    add_key(text, "path_and_query", quoted_if_needed(profile.path_and_query));
    add_key(text, "encode_keyword",
            !profile.encode_keyword    ? "no"
            : profile.keep_plain_bytes ? "plain"
                                       : "yes");
    add_key(text, "page_parameter", quoted_if_needed(profile.page_parameter));
    add_key(text, "page_offset", real_text(profile.page_value.page_offset));
    add_key(text, "page_factor", real_text(profile.page_value.page_factor));
    add_key(text, "page_add", real_text(profile.page_value.page_add));
    add_key(text, "scheme", profile.scheme);
    add_key(text, "user_agent", quoted_if_needed(profile.user_agent));
    add_key(text, "headers", alternatives_text(profile.headers));
    add_key(text, "mode",
            profile.mode == ExtractionMode::xpath       ? "xpath"
            : profile.mode == ExtractionMode::automatic ? "auto"
                                                        : "markers");
    add_key(text, "fallback", profile.structure_fallback ? "yes" : "no");
    // Each marker field is written as two keys whose n-th items form the n-th pair. A field with
    // no pairs gives two empty values.
    for (const MarkerKey& key : kMarkerKeys) {
      std::vector<std::string> starts, ends;
      for (const MarkerPair& pair : key.field(row)) {
        starts.push_back(pair.start);
        ends.push_back(pair.end);
      }
      add_key(text, std::string(key.name) + ".start", alternatives_text(starts));
      add_key(text, std::string(key.name) + ".end", alternatives_text(ends));
    }
    for (const XPathKey& key : kXPathKeys) {
      std::vector<std::string> sources;
      if (key.single == nullptr) {
        for (const XPathExpression& expression : profile.structure.link)
          sources.push_back(expression.source());
      } else if (!(profile.structure.*key.single).empty()) {
        sources.push_back((profile.structure.*key.single).source());
      }
      add_key(text, key.name, alternatives_text(sources));
    }
    std::vector<std::string> decoders;
    for (const LinkDecoder decoder : profile.link_decoders) decoders.push_back(link_decoder_name(decoder));
    add_key(text, "link_decode", alternatives_text(decoders));
    add_key(text, "no_results", alternatives_text(profile.no_results));
    add_key(text, "redirect_prefix", quoted_if_needed(profile.redirect_prefix));
    add_key(text, "verify.body", alternatives_text(profile.verification.body_texts));
    add_key(text, "verify.address", alternatives_text(profile.verification.final_addresses));
  }
  return text;
}

std::string profile_warnings_text(const ProfileLoad& load) {
  std::string text;
  for (const ProfileWarning& warning : load.warnings) {
    // Each warning becomes "path:line: reason" on a line of its own. Pairing warnings from
    // apply_markers are written the same way, under the line that gave the lone side.
    text += load.path + ":" + std::to_string(warning.line) + ": " + warning.reason + " (line ignored)\n";
  }
  return text;
}

std::string default_profiles_path() {
  const std::string settings = settings_file_path();
  const std::size_t slash = settings.rfind('/');
  // The file sits next to the settings file. When that path has no '/', the bare name
  // "engines.ini" is returned.
  return (slash == std::string::npos ? std::string() : settings.substr(0, slash + 1)) + "engines.ini";
}

Result<ProfileLoad> load_active_profiles(std::string_view path, const ProfileTable& base) {
  Result<ProfileLoad> load = read_profiles_file(path, base);
  // The table is installed even when the read fails. In that case the load holds the unchanged
  // base table, as read_profiles_file builds it.
  set_active_profiles(load->profiles);
  return load;
}

}  // namespace vd
