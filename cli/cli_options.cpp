/*
 * Turns a command line into CliOptions from one table, kOptions, whose entries give each option's
 * names, value name, help text and store function. parse_cli_options builds getopt_long's
 * short-option string and long-option array from that table and runs getopt_long over copies of
 * the arguments. For each option it finds the entry by its code and lets the entry's store
 * function check and keep the value through a shared Parsing record. It then checks the options
 * against each other. cli_usage builds the help text from the same table, and engine_index maps an
 * engine's name or caption to its radio-button index.
 */
#include "cli/cli_options.h"

#include <getopt.h>

#include <charconv>
#include <cstdlib>
#include <string_view>
#include <vector>

#include "cli/terminal_line.h"
#include "collect/engines/engine_profile.h"
#include "collect/run/proxies.h"
#include "text/encoding.h"
#include "text/gbk_literal.h"
#include "web/redirect_query.h"

namespace vd {
namespace {

using namespace vd::literals;

// A path keeps every character (extended GBK, which the file functions give the file system as it was).
std::string to_path_text(std::string_view arg) {
  return is_valid_utf8(arg) ? utf8_to_gbk_extended(arg) : std::string(arg);
}

// Text that is not valid UTF-8 is taken to be GBK already and is kept byte for byte.
std::string to_gbk(std::string_view arg) { return is_valid_utf8(arg) ? utf8_to_gbk(arg) : std::string(arg); }

// What an option's store function works on.
struct Parsing {
  // The options being filled; each store function writes its own field here.
  CliOptions& options;
  std::optional<TextEncoding> encoding;  // --encoding as given, checked against --format at the end
  const char* name = "";                 // the option being stored, without its dashes
  std::string value;                     // its value as given

  // "bad --NAME 'VALUE' (what)", the reason when a value is refused.
  std::string bad(std::string_view what) const {
    return "bad --" + std::string(name) + " '" + value + "' (" + std::string(what) + ")";
  }
};

// Stores an option's value; an empty text when it was good, else the reason, one line.
using Store = std::string (*)(Parsing&);

// One row of kOptions: the long and short names, the value name (which also tells whether the
// option takes a value and whether it is optional), the help text, and the function that checks
// and keeps the value.
struct OptionSpec {
  const char* name;        // the long name, without "--"
  char short_name;         // 0: none
  const char* value_name;  // nullptr: a flag; in brackets: a value that may follow, never required
  const char* help;        // filled into the usage text's lines
  // Called once for each time the option appears, so a repeated option overwrites a single field
  // or, for --proxy and --connect-to, appends to a list.
  Store store;
};

// A whole number from low to high, digits only; nullopt when the text is not one.
std::optional<int> whole_number(const std::string& text, int low, int high) {
  int value = 0;
  const char* end = text.data() + text.size();
  const auto [stop, error] = std::from_chars(text.data(), end, value);
  // from_chars accepts a leading '-', so the first-digit test is what refuses signs. "12a" stops
  // before its end and is refused, and a number past int's range sets error.
  if (text.empty() || text[0] < '0' || text[0] > '9' || error != std::errc() || stop != end) return {};
  if (value < low || value > high) return {};
  return value;
}

std::string range_text(int low, int high) {
  return "a whole number from " + std::to_string(low) + " to " + std::to_string(high);
}

// Seconds as digits with at most one decimal point ("5", "0.25", ".5"), from 0 to high.
std::optional<double> seconds_value(const std::string& text, double high) {
  const std::size_t point = text.find('.');
  const std::string whole = text.substr(0, point);
  // Example: "1.5" splits into whole "1" and fraction "5"; "1.2.3" leaves "2.3" as the fraction,
  // whose '.' fails the digits test.
  const std::string fraction = point == std::string::npos ? std::string() : text.substr(point + 1);
  const auto digits = [](const std::string& part) {
    return part.find_first_not_of("0123456789") == std::string::npos;
  };
  // Refuses "" and "." (no digits at all) and a whole part of more than six digits, so strtod
  // never sees a long number.
  if (whole.size() + fraction.size() == 0 || !digits(whole) || !digits(fraction) || whole.size() > 6)
    return {};
  // The leading "0" turns ".5" into "0.5", and it gives strtod a digit to start on.
  const double value = std::strtod(("0" + text).c_str(), nullptr);
  if (value > high) return {};
  return value;
}

// A page number for a box that the run reads as an integer: checked here, kept as the digits given.
std::string store_page(Parsing& p, std::optional<std::string>& box, int low) {
  // The largest int, so the run's integer read of the kept digits cannot overflow.
  constexpr int kLastPage = 2147483647;
  if (!whole_number(p.value, low, kLastPage)) return p.bad(range_text(low, kLastPage));
  // The digits are kept as typed: "007" passes as 7 but is stored as "007".
  box = p.value;
  return {};
}

std::string store_count(Parsing& p, std::optional<int>& target, int low, int high) {
  // On refusal the field becomes nullopt as well, so a bad value never leaves an earlier good one
  // in place.
  target = whole_number(p.value, low, high);
  return target ? std::string() : p.bad(range_text(low, high));
}

// A value that names a file or folder and must not be empty.
std::string store_path(Parsing& p, std::optional<std::string>& target, std::string_view what) {
  // An empty value is refused; the field keeps its earlier state.
  if (p.value.empty()) return p.bad(what);
  target = p.value;
  return {};
}

// The options, in the order of the usage text. Adding one is one entry here (and its field in
// CliOptions): the parser, the usage text, the manual page and the shell completion follow; the README's
// table of options is written by hand, and a test checks that it has every option.
const OptionSpec kOptions[] = {
    {"engine", 'e', "NAME",
     "baidu, 360, sogou, google or bing in any letter case, or "
     "百度, 360搜索, 搜狗, 谷歌, 必应 (default baidu)",
     [](Parsing& p) {
       // The engine is stored under engine_name's spelling, so a caption typed in Chinese and an
       // English name in any case end up as the same text.
       const std::optional<int> index = engine_index(p.value);
       if (!index) return "unknown engine '" + p.value + "' (baidu, 360, sogou, google or bing)";
       p.options.engine = engine_name(static_cast<SearchEngine>(*index));
       return std::string();
     }},
    {"first-page", 'f', "N", "first result page, 1 or more (default 1)",
     [](Parsing& p) { return store_page(p, p.options.first_page, 1); }},
    {"pages", 'p', "N", "number of the last page; 0 reads until the results end (default 0)",
     [](Parsing& p) { return store_page(p, p.options.page_limit, 0); }},
    {"pause", 'w', "SECONDS",
     "pause after each page, in whole seconds: a fraction is dropped, so "
     "the default 1.5 waits 1 (0 to 86400)",
     [](Parsing& p) {
       // The value is only checked here; the text itself is kept, so "1.5" stays "1.5".
       if (!seconds_value(p.value, max_pause_seconds))
         return p.bad("seconds from 0 to " + std::to_string(max_pause_seconds) + ", such as 2 or 1.5");
       p.options.pause = p.value;
       return std::string();
     }},
    {"template", 't', "TEXT", "line template: #网址# #标题# #关键词# #页号# #排名# #摘要# #引擎# #时间#",
     [](Parsing& p) {
       // Two copies are kept: GBK for the box, and UTF-8 converted back from GBK when the value
       // was given as GBK bytes.
       p.options.line_template = to_gbk(p.value);
       p.options.line_template_utf8 = is_valid_utf8(p.value) ? p.value : gbk_to_utf8(p.value);
       return std::string();
     }},
    {"dir", 'd', "FOLDER", "output folder (default ~/关键词采集网址)",
     [](Parsing& p) {
       // An empty folder would make the run write into "/"; leaving the option out gives the default.
       if (p.value.empty())
         return std::string("empty -d/--dir (name a folder, or leave the option out for ~/关键词采集网址)");
       // Extended GBK, unlike to_gbk, so a character that GBK lacks still reaches the file system.
       p.options.output_directory = to_path_text(p.value);
       return std::string();
     }},
    {"ext", 'x', "EXT", "file extension (default htm; csv and jsonl for those formats)",
     [](Parsing& p) {
       p.options.extension = to_path_text(p.value);
       return std::string();
     }},
    {"keywords", 0, "FILE",
     "also read one keyword per line from FILE (- for standard input): UTF-8, "
     "UTF-16 with its byte order mark, or GBK",
     [](Parsing& p) { return store_path(p, p.options.keywords_file, "a file, or - for standard input"); }},
    {"settings", 0, "FILE", "take the defaults from a settings file written by the window",
     [](Parsing& p) { return store_path(p, p.options.settings_file, "a file"); }},
    {"profiles", 0, "TABLE",
     "the engine table: current (today's pages, the default), classic (the "
     "markup of the early 2010s), auto (every page read by its structure "
     "alone) or a profiles FILE; without it, engines.ini beside the "
     "settings file when there is one, else current",
     [](Parsing& p) { return store_path(p, p.options.profiles_file, "classic, current, auto or a file"); }},
    {"no-fallback", 0, nullptr,
     "a page the table's expressions do not read is reported as not "
     "recognized instead of being read by its structure",
     [](Parsing& p) {
       p.options.no_fallback = true;
       return std::string();
     }},
    {"suggest-profile", 0, "PAGE",
     "write a profiles-file entry for the -e engine whose expressions read "
     "the results of the kept PAGE as its structure does",
     [](Parsing& p) { return store_path(p, p.options.suggest_page, "a kept result page"); }},
    {"print-profiles", 0, "[classic|current|auto]",
     "write an engine table in the profiles file's form (default: the one "
     "--profiles chooses)",
     [](Parsing& p) {
       p.options.print_profiles = true;
       // No value at all (empty) is allowed and means the table that --profiles chooses.
       if (!p.value.empty() && p.value != "classic" && p.value != "current" && p.value != "auto")
         return p.bad("classic, current or auto");
       p.options.print_table = p.value;
       return std::string();
     }},
    {"cacert", 0, "FILE", "trust the CA certificates of FILE (PEM) besides the system's",
     [](Parsing& p) { return store_path(p, p.options.cacert_file, "a file"); }},
    {"keep-pages", 0, "DIR", "keep every result page fetched in DIR as KEYWORD_PAGE.html",
     [](Parsing& p) { return store_path(p, p.options.keep_pages, "a folder"); }},
    {"connect-to", 0, "H:P:A:Q", "send requests for host H port P to address A port Q (repeatable)",
     [](Parsing& p) {
       // Appended as given and in order; this function does not check the text.
       p.options.connect_to.push_back(p.value);
       return std::string();
     }},
    {"parallel-redirects", 0, "N",
     "resolve a page's redirect links with up to N queries at a time "
     "(1 to 64; default 1, one after another)",
     [](Parsing& p) {
       const std::optional<int> count = whole_number(p.value, 1, max_parallel_redirects);
       if (!count) return p.bad(range_text(1, max_parallel_redirects));
       p.options.parallel_redirects = *count;
       return std::string();
     }},
    {"format", 0, "FORMAT", "template (the line template, the default), csv or jsonl",
     [](Parsing& p) {
       const auto format = record_format_named(p.value);
       if (!format) return "unknown format '" + p.value + "' (template, csv or jsonl)";
       p.options.output_style.format = *format;
       return std::string();
     }},
    {"encoding", 0, "NAME", "gbk (the default) or utf-8, for template lines; csv and jsonl are utf-8",
     [](Parsing& p) {
       // An unknown name leaves encoding nullopt, which is the signal for the error below.
       p.encoding = text_encoding_named(p.value);
       return p.encoding ? std::string() : "unknown encoding '" + p.value + "' (gbk or utf-8)";
     }},
    {"output", 'o', "FILE", "every keyword's lines into FILE (- for standard output), no keyword files",
     [](Parsing& p) { return store_path(p, p.options.output_file, "a file, or - for standard output"); }},
    {"unique", 0, nullptr, "leave out a link the keyword already has in this run",
     [](Parsing& p) {
       p.options.output_style.unique_links = true;
       return std::string();
     }},
    {"jobs", 'j', "N",
     "collect up to N keywords at once, each in a lane of its own with its "
     "own proxy and pause (1 to 64; default 1)",
     [](Parsing& p) { return store_count(p, p.options.jobs, 1, max_jobs); }},
    {"proxy", 0, "URL",
     "send every request through this proxy (repeatable; lanes take them "
     "in turn): http://, https://, socks5:// or socks5h://, with "
     "user:password@ where needed",
     [](Parsing& p) {
       // The proxy is parsed only to refuse a bad URL early; the URL text is what is kept.
       const Result<Proxy> proxy = parse_proxy(p.value);
       if (!proxy.ok()) return p.bad(proxy.message());
       p.options.proxy_urls.push_back(p.value);
       return std::string();
     }},
    {"proxies", 0, "FILE", "the same for each line of FILE (# starts a comment)",
     [](Parsing& p) { return store_path(p, p.options.proxies_file, "a file"); }},
    {"retries", 0, "N",
     "ask again for a page that came as a verification page, failed or "
     "timed out, up to N times, through the next free proxy (0 to 100; "
     "default 2 with --jobs, --proxy, --proxies or --backoff, else 0)",
     [](Parsing& p) { return store_count(p, p.options.retries, 0, max_retries); }},
    {"backoff", 0, "SECONDS",
     "wait before the first retry, doubled for each further one, with up to "
     "a tenth more at random (default 5); a proxy that got three "
     "verification pages in a row rests ten times as long",
     [](Parsing& p) {
       // The parsed seconds are stored straight into the optional, so a refused value leaves it
       // unset.
       p.options.backoff_seconds = seconds_value(p.value, max_backoff_seconds);
       return p.options.backoff_seconds ? std::string() : p.bad("seconds from 0 to 3600, such as 5 or 0.5");
     }},
    {"journal", 0, "FILE",
     "append a JSON line per keyword when it ends (keyword, engine, "
     "first_page, last_page, page_limit, occurrence, lines, outcome, file, "
     "time); each keyword's file appears whole when the keyword ends; one "
     "run at a time per journal",
     [](Parsing& p) { return store_path(p, p.options.journal_file, "a file"); }},
    {"resume", 0, "FILE",
     "skip the keywords that journal FILE shows done, collect the rest into "
     "the same files and append to FILE (same engine, first page and page "
     "limit as the journal's)",
     [](Parsing& p) { return store_path(p, p.options.resume_file, "a journal file"); }},
    {"verify-stop", 0, "N",
     "stop asking after N verification pages in a row with no proxy left "
     "to turn to: the keywords not begun are named and left for --resume "
     "(0 never stops; default 3)",
     [](Parsing& p) { return store_count(p, p.options.verify_stop, 0, max_verify_stop); }},
    {"block-wait", 0, "MINUTES",
     "rest instead of stopping: try one page again after 5 minutes, then "
     "10, 20, up to an hour between tries, and go on once a page is "
     "accepted; stop when the rests have used up MINUTES (0 to 10080; "
     "default 0)",
     [](Parsing& p) { return store_count(p, p.options.block_wait_minutes, 0, max_block_wait_minutes); }},
    {"quiet", 'q', nullptr, "no progress on standard error",
     [](Parsing& p) {
       p.options.quiet = true;
       return std::string();
     }},
    {"verbose", 'v', nullptr,
     "every status text on standard error, a line each, as the window's "
     "status bar shows them, in place of the progress",
     [](Parsing& p) {
       p.options.verbose = true;
       return std::string();
     }},
    {"help", 'h', nullptr, "this text",
     [](Parsing& p) {
       p.options.help = true;
       return std::string();
     }},
    {"version", 'V', nullptr, "the version",
     [](Parsing& p) {
       p.options.version = true;
       return std::string();
     }},
};

// The number of options; an option's index in kOptions also fixes its long-only code.
constexpr int kOptionCount = static_cast<int>(std::size(kOptions));
// getopt_long's code of an option without a short name: past every byte.
constexpr int kLongOnlyBase = 256;

bool takes_value(const OptionSpec& spec) { return spec.value_name != nullptr; }
// A value name that starts with '[' marks the value as optional, as in "[classic|current|auto]".
bool value_optional(const OptionSpec& spec) { return takes_value(spec) && spec.value_name[0] == '['; }

int option_code(int index) {
  // A short name's character doubles as its getopt code, and a long-only option gets 256 plus its
  // index. For example, "keywords" at index 7 gets 263.
  return kOptions[index].short_name != 0 ? kOptions[index].short_name : kLongOnlyBase + index;
}

const OptionSpec* spec_of_code(int code) {
  // A linear search over the table; the codes stay distinct while short names are distinct bytes
  // below 256.
  for (int i = 0; i < kOptionCount; ++i)
    if (option_code(i) == code) return &kOptions[i];
  return nullptr;
}

// The long names that begin with a shortened one, for an ambiguous --prefix.
std::string names_beginning(std::string_view prefix) {
  std::string names;
  for (const OptionSpec& spec : kOptions) {
    if (!std::string_view(spec.name).starts_with(prefix)) continue;
    // Example: the prefix "pa" gives "--pages, --pause, --parallel-redirects".
    names += (names.empty() ? "--" : ", --") + std::string(spec.name);
  }
  return names;
}

// Why getopt_long refused the argument it has just passed.
std::string refusal(const std::vector<char*>& argv, int result) {
  // A long option that getopt_long refuses is always the argument just passed (a short one is named by
  // optopt, as its bundle may not have been passed yet).
  const int at = optind - 1;
  // argv ends with a nullptr, so size() - 1 is argc. Index 0 (the program name) and anything past
  // the real arguments give an empty text.
  const std::string_view arg = at > 0 && at < static_cast<int>(argv.size()) - 1 ? argv[at] : "";
  // ':' comes only because short_options starts with ':'. optopt then holds the code of the option
  // whose value is missing.
  if (result == ':') {
    const OptionSpec* spec = spec_of_code(optopt);
    const std::string name = spec == nullptr ? std::string(arg) : "--" + std::string(spec->name);
    return "option " + name + " needs a value (" + (spec != nullptr ? spec->value_name : "") + ")";
  }
  if (optopt != 0) {
    // A code of 256 or more belongs to a long-only option. A long option with a short name sets
    // optopt to that letter, so the "--" prefix tells the two apart.
    if (optopt >= kLongOnlyBase || arg.starts_with("--")) {
      // A long option given a value it does not take, as --quiet=1.
      const OptionSpec* spec = spec_of_code(optopt);
      if (spec != nullptr) return "option --" + std::string(spec->name) + " takes no value";
    }
    return std::string("unknown option -") + static_cast<char>(optopt);
  }
  // The "=value" is cut off, so "--pa=3" is reported as "--pa".
  const std::string name(arg.substr(0, arg.find('=')));
  if (name.starts_with("--")) {
    const std::string names = names_beginning(std::string_view(name).substr(2));
    // A comma means at least two long names start with the prefix; one or none is reported as
    // unknown.
    if (names.find(',') != std::string::npos) return "ambiguous option " + name + " (" + names + ")";
  }
  return "unknown option " + name;
}

std::vector<std::string_view> words_of(std::string_view text) {
  std::vector<std::string_view> words;
  for (std::size_t start = 0; start < text.size();) {
    // Splits on single spaces; a run of spaces yields no empty words.
    const std::size_t end = std::min(text.find(' ', start), text.size());
    if (end > start) words.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return words;
}

}  // namespace

std::optional<int> engine_index(const std::string& name) {
  // Text given as UTF-8 is converted to GBK for comparison with the captions; other text is
  // compared as it is.
  const std::string gbk = to_gbk(name);
  // The name as given is tried first with engine_by_name, before any caption.
  if (const std::optional<SearchEngine> engine = engine_by_name(name)) return static_cast<int>(*engine);
  for (int i = 0; i < kEngineCount; ++i) {
    if (gbk == engine_caption(static_cast<SearchEngine>(i))) return i;
  }
  // An extra spelling beside the engine captions, which maps to Search360.
  if (gbk == "360搜索"_gbk) return static_cast<int>(SearchEngine::Search360);
  return std::nullopt;
}

Result<CliOptions> parse_cli_options(const std::vector<std::string>& args) {
  CliOptions o;
  std::string error;
  // One Parsing record is shared by every store call; only name and value are reset for each
  // option.
  Parsing parsing{o, std::nullopt, "", ""};

  // getopt_long permutes its argv: it works on copies.
  std::vector<std::string> storage(args.empty() ? std::vector<std::string>{"verodero-cli"} : args);
  std::vector<char*> argv;
  // The pointers point into storage's strings, so storage must outlive argv and must not change
  // size.
  for (std::string& arg : storage) argv.push_back(arg.data());
  argv.push_back(nullptr);
  // argc excludes the trailing nullptr that getopt_long expects.
  const int argc = static_cast<int>(storage.size());

  // ":" first: a missing value is told from an unknown option, and getopt prints nothing itself.
  std::string short_options = ":";
  std::vector<option> long_options;
  for (int i = 0; i < kOptionCount; ++i) {
    const OptionSpec& spec = kOptions[i];
    // A table value name maps to getopt's argument kinds: none to no_argument, "[" to
    // optional_argument, anything else to required_argument.
    const int has_arg = !takes_value(spec)     ? no_argument
                        : value_optional(spec) ? optional_argument
                                               : required_argument;
    // The long form returns the same code as the short form, so both reach the same table entry.
    long_options.push_back({spec.name, has_arg, nullptr, option_code(i)});
    if (spec.short_name == 0) continue;
    short_options += spec.short_name;
    // Only a required value gets a ':'; a short option without one is read as a flag.
    if (has_arg == required_argument) short_options += ':';
  }
  // The all-zero entry ends the array for getopt_long.
  long_options.push_back({nullptr, 0, nullptr, 0});

  optind = 0;  // glibc: start afresh, as for a new argv
  opterr = 0;
  for (;;) {
    const int code = getopt_long(argc, argv.data(), short_options.c_str(), long_options.data(), nullptr);
    if (code == -1) break;
    if (code == '?' || code == ':') {
      // The error comes with the options stored so far.
      return {ErrorCode::invalid, refusal(argv, code), std::move(o)};
    }
    const OptionSpec* spec = spec_of_code(code);
    if (spec == nullptr) continue;
    parsing.name = spec->name;
    // A flag or an optional value not given leaves optarg null, and the store sees an empty value.
    parsing.value = optarg != nullptr ? optarg : "";
    // An optional value may also be the next argument, when it is one the option knows (classic,
    // current, auto), so that "--print-profiles classic" reads as it always has.
    if (value_optional(*spec) && optarg == nullptr && optind < argc &&
        (std::string_view(argv[optind]) == "classic" || std::string_view(argv[optind]) == "current" ||
         std::string_view(argv[optind]) == "auto"))
      parsing.value = argv[optind++];
    // A non-empty result is the refusal message, and parsing stops at the first refused value.
    error = spec->store(parsing);
    if (!error.empty()) return {ErrorCode::invalid, std::move(error), std::move(o)};
  }
  // getopt_long has moved every non-option argument past optind, so these are the keywords
  // wherever they appeared.
  for (int i = optind; i < argc; ++i) {
    // Each keyword is kept twice at the same index: converted to GBK, and as given.
    o.keyword_args.push_back(to_gbk(argv[i]));
    o.keyword_args_given.push_back(argv[i]);
  }

  // The checks run in this order and only the first failure is reported. --encoding gbk with
  // --format csv is refused, while no --encoding at all is accepted.
  if (o.output_style.format != RecordFormat::template_line && parsing.encoding == TextEncoding::gbk) {
    error = "--encoding gbk is for the template format only; csv and jsonl are always utf-8";
  } else if (o.suggest_page && !o.engine) {
    error = "--suggest-profile needs the page's engine (-e)";
  } else if (!o.help && !o.version && !o.print_profiles && !o.suggest_page && o.keyword_args.empty() &&
             !o.keywords_file) {
    error = "no keywords given";
  }
  const bool template_lines = o.output_style.format == RecordFormat::template_line;
  // This is set even when an error follows, so the returned options carry it too. A template run
  // without --encoding gets GBK, while csv or jsonl get UTF-8.
  o.output_style.encoding =
      template_lines ? parsing.encoding.value_or(TextEncoding::gbk) : TextEncoding::utf8;
  if (!error.empty()) return {ErrorCode::invalid, std::move(error), std::move(o)};
  return o;
}

const std::string& cli_usage() {
  // Built on the first call only; later calls return the same string.
  static const std::string usage = [] {
    // The descriptions start in this column; a longer option and value put theirs on the next line. Every
    // line fits an 80-column terminal.
    constexpr std::size_t kColumn = 26;
    // The last column a help word may end in, so each line fits 79 columns.
    constexpr std::size_t kWidth = 79;
    std::string text =
        "usage: verodero-cli [options] [keyword ...]\n"
        "Collects the results of each keyword from a search engine into a file per\n"
        "keyword.\n"
        "\n";
    for (const OptionSpec& spec : kOptions) {
      // Example: "  -e, --engine NAME" is 19 columns, 19 + 2 <= 26, so it is padded to column 26.
      // "      --parallel-redirects N" is 28, so its help starts on the next line.
      std::string left = spec.short_name != 0 ? std::string("  -") + spec.short_name + ", --" : "      --";
      left += spec.name;
      if (takes_value(spec)) left += std::string(" ") + spec.value_name;
      text += left;
      if (left.size() + 2 <= kColumn) {
        text += std::string(kColumn - left.size(), ' ');
      } else {
        text += "\n" + std::string(kColumn, ' ');
      }
      // The help in words, filled up to the width.
      std::size_t used = kColumn;
      bool line_start = true;
      for (const std::string_view word : words_of(spec.help)) {
        // Words are measured with display_width rather than by their UTF-8 bytes, since help texts
        // hold Chinese characters.
        const std::size_t width = display_width(word);
        // Only a word after the first on a line can wrap, so a word wider than the space left is
        // still written at the start of a line.
        if (!line_start && used + 1 + width > kWidth) {
          text += "\n" + std::string(kColumn, ' ');
          used = kColumn;
          line_start = true;
        }
        if (!line_start) {
          text += ' ';
          ++used;
        }
        text += word;
        used += width;
        line_start = false;
      }
      text += "\n";
    }
    text +=
        "\n"
        "Progress goes to standard error: on a terminal one line redrawn in place,\n"
        "otherwise a line per keyword as it ends. The final report goes to standard\n"
        "error too; standard output carries only the lines of -o -.\n"
        "Without --proxy or --proxies, the variables http_proxy, https_proxy,\n"
        "all_proxy and no_proxy (HTTPS_PROXY, ALL_PROXY and NO_PROXY too) choose\n"
        "a proxy as they do for curl.\n"
        "\n"
        "Exit status: 0 done or stopped, 1 some keyword's lines could not be written,\n"
        "2 bad options, 3 an engine asked for verification, a page could not be had,\n"
        "a request timed out, a page's structure was not recognized, a page was not\n"
        "had whole or a redirect query failed (1 wins when both 1 and 3 happen).\n"
        "Ctrl-C stops after the page in progress; a second Ctrl-C ends at once.\n";
    return text;
  }();
  return usage;
}

}  // namespace vd
