#include "cli/cli_options.h"

#include <charconv>
#include <cstdlib>
#include <string_view>

#include "collect/run/proxies.h"
#include "text/encoding.h"
#include "web/redirect_query.h"

namespace vd {
namespace {

std::string to_gbk(const std::string& arg) { return is_valid_utf8(arg) ? utf8_to_gbk(arg) : arg; }

// What the line gave besides the options themselves, for the checks that look at several of them.
struct GivenValues {
  std::optional<TextEncoding> encoding;
};

enum class Target {
  kEngine,
  kFirstPage,
  kPages,
  kPause,
  kTemplate,
  kDir,
  kExt,
  kKeywords,
  kSettings,
  kProfiles,
  kConnectTo,
  kParallelRedirects,
  kCaCert,
  kKeepPages,
  kFormat,
  kEncoding,
  kOutput,
  kJobs,
  kProxy,
  kProxies,
  kRetries,
  kBackoff,
  kJournal,
  kResume,
  kSuggestProfile
};

struct ValueOption {
  const char* short_name;  // nullptr when there is none
  const char* long_name;
  Target target;
};

constexpr ValueOption kValueOptions[] = {
    {"-e", "--engine", Target::kEngine},
    {"-f", "--first-page", Target::kFirstPage},
    {"-p", "--pages", Target::kPages},
    {"-w", "--pause", Target::kPause},
    {"-t", "--template", Target::kTemplate},
    {"-d", "--dir", Target::kDir},
    {"-x", "--ext", Target::kExt},
    {nullptr, "--keywords", Target::kKeywords},
    {nullptr, "--settings", Target::kSettings},
    {nullptr, "--connect-to", Target::kConnectTo},
    {nullptr, "--profiles", Target::kProfiles},
    {nullptr, "--parallel-redirects", Target::kParallelRedirects},
    {nullptr, "--cacert", Target::kCaCert},
    {nullptr, "--keep-pages", Target::kKeepPages},
    {nullptr, "--format", Target::kFormat},
    {nullptr, "--encoding", Target::kEncoding},
    {"-o", "--output", Target::kOutput},
    {"-j", "--jobs", Target::kJobs},
    {nullptr, "--proxy", Target::kProxy},
    {nullptr, "--proxies", Target::kProxies},
    {nullptr, "--retries", Target::kRetries},
    {nullptr, "--backoff", Target::kBackoff},
    {nullptr, "--journal", Target::kJournal},
    {nullptr, "--resume", Target::kResume},
    {nullptr, "--suggest-profile", Target::kSuggestProfile},
};

const ValueOption* find_value_option(std::string_view name) {
  for (const ValueOption& o : kValueOptions) {
    if ((o.short_name != nullptr && name == o.short_name) || name == o.long_name) return &o;
  }
  return nullptr;
}

// A whole number from low to high, digits only; nullopt when the text is not one.
std::optional<int> whole_number(const std::string& text, int low, int high) {
  int value = 0;
  const char* end = text.data() + text.size();
  const auto [stop, error] = std::from_chars(text.data(), end, value);
  if (text.empty() || text[0] < '0' || text[0] > '9' || error != std::errc() || stop != end) return {};
  if (value < low || value > high) return {};
  return value;
}

// A whole number from 1 to max_parallel_redirects, digits only; 0 when the text is not one.
int parallel_count(const std::string& text) {
  return whole_number(text, 1, max_parallel_redirects).value_or(0);
}

// Seconds as digits with at most one decimal point ("5", "0.25", ".5"), from 0 to max_backoff_seconds.
std::optional<double> seconds_value(const std::string& text) {
  const std::size_t point = text.find('.');
  const std::string whole = text.substr(0, point);
  const std::string fraction = point == std::string::npos ? std::string() : text.substr(point + 1);
  const auto digits = [](const std::string& part) {
    return part.find_first_not_of("0123456789") == std::string::npos;
  };
  if (whole.size() + fraction.size() == 0 || !digits(whole) || !digits(fraction) || whole.size() > 6)
    return {};
  const double value = std::strtod(("0" + text).c_str(), nullptr);
  if (value > max_backoff_seconds) return {};
  return value;
}

// An empty reason: the value was stored.
std::string store(CliOptions& o, GivenValues& given, Target target, const std::string& value) {
  switch (target) {
    case Target::kEngine:
      o.engine = value;
      break;
    case Target::kFirstPage:
      o.first_page = to_gbk(value);
      break;
    case Target::kPages:
      o.page_limit = to_gbk(value);
      break;
    case Target::kPause:
      o.pause = to_gbk(value);
      break;
    case Target::kTemplate:
      o.line_template = to_gbk(value);
      break;
    case Target::kDir:
      // An empty folder would make the run write into "/"; leaving the option out gives the default.
      if (value.empty())
        return "empty -d/--dir (name a folder, or leave the option out for ~/关键词采集网址)";
      o.output_directory = to_gbk(value);
      break;
    case Target::kExt:
      o.extension = to_gbk(value);
      break;
    case Target::kKeywords:
      o.keywords_file = value;
      break;
    case Target::kSettings:
      o.settings_file = value;
      break;
    case Target::kProfiles:
      o.profiles_file = value;
      break;
    case Target::kConnectTo:
      o.connect_to.push_back(value);
      break;
    case Target::kCaCert:
      o.cacert_file = value;
      break;
    case Target::kKeepPages:
      if (value.empty()) return "bad --keep-pages '' (a folder)";
      o.keep_pages = value;
      break;
    case Target::kFormat:
      if (const auto format = record_format_named(value)) {
        o.output_style.format = *format;
        break;
      }
      return "unknown format '" + value + "' (template, csv or jsonl)";
    case Target::kEncoding:
      if (const auto encoding = text_encoding_named(value)) {
        given.encoding = encoding;
        break;
      }
      return "unknown encoding '" + value + "' (gbk or utf-8)";
    case Target::kOutput:
      if (value.empty()) return "bad --output '' (a file, or - for standard output)";
      o.output_file = value;
      break;
    case Target::kJobs:
      o.jobs = whole_number(value, 1, max_jobs);
      if (!o.jobs)
        return "bad --jobs '" + value + "' (a whole number from 1 to " + std::to_string(max_jobs) + ")";
      break;
    case Target::kProxy: {
      const ProxyParse proxy = parse_proxy(value);
      if (!proxy.error.empty()) return "bad --proxy '" + value + "' (" + proxy.error + ")";
      o.proxy_urls.push_back(value);
      break;
    }
    case Target::kProxies:
      o.proxies_file = value;
      break;
    case Target::kRetries:
      o.retries = whole_number(value, 0, max_retries);
      if (!o.retries)
        return "bad --retries '" + value + "' (a whole number from 0 to " + std::to_string(max_retries) + ")";
      break;
    case Target::kBackoff:
      o.backoff_seconds = seconds_value(value);
      if (!o.backoff_seconds)
        return "bad --backoff '" + value + "' (seconds from 0 to 3600, such as 5 or 0.5)";
      break;
    case Target::kJournal:
      if (value.empty()) return "bad --journal '' (a file)";
      o.journal_file = value;
      break;
    case Target::kResume:
      if (value.empty()) return "bad --resume '' (a journal file)";
      o.resume_file = value;
      break;
    case Target::kSuggestProfile:
      if (value.empty()) return "bad --suggest-profile '' (a kept result page)";
      o.suggest_page = value;
      break;
    case Target::kParallelRedirects:
      o.parallel_redirects = parallel_count(value);
      if (o.parallel_redirects == 0)
        return "bad --parallel-redirects '" + value + "' (a whole number from 1 to " +
               std::to_string(max_parallel_redirects) + ")";
      break;
  }
  return {};
}

}  // namespace

std::optional<int> engine_index(const std::string& name) {
  static constexpr const char* kNames[] = {"baidu", "360", "sogou", "google", "bing"};
  for (int i = 0; i < 5; ++i) {
    if (name == kNames[i]) return i;
  }
  return std::nullopt;
}

CliParse parse_cli_options(const std::vector<std::string>& args) {
  CliParse result;
  CliOptions& o = result.options;
  bool options_ended = false;
  GivenValues given;
  for (std::size_t i = 1; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (options_ended || arg.size() < 2 || arg[0] != '-') {
      o.keyword_args.push_back(to_gbk(arg));
      continue;
    }
    if (arg == "--") {
      options_ended = true;
      continue;
    }
    if (arg == "-q" || arg == "--quiet") {
      o.quiet = true;
      continue;
    }
    if (arg == "-h" || arg == "--help") {
      o.help = true;
      continue;
    }
    if (arg == "--unique") {
      o.output_style.unique_links = true;
      continue;
    }
    if (arg == "--version") {
      o.version = true;
      continue;
    }
    if (arg == "--print-profiles") {
      o.print_profiles = true;
      if (i + 1 < args.size() &&
          (args[i + 1] == "classic" || args[i + 1] == "current" || args[i + 1] == "auto"))
        o.print_table = args[++i];
      continue;
    }
    if (arg == "--no-fallback") {
      o.no_fallback = true;
      continue;
    }
    std::string name = arg;
    std::optional<std::string> value;
    if (arg.rfind("--", 0) == 0) {
      if (std::size_t eq = arg.find('='); eq != std::string::npos) {
        name = arg.substr(0, eq);
        value = arg.substr(eq + 1);
      }
    }
    const ValueOption* option = find_value_option(name);
    if (option == nullptr) {
      result.error = "unknown option " + name;
      return result;
    }
    if (!value) {
      if (i + 1 >= args.size()) {
        result.error = "option " + name + " needs a value";
        return result;
      }
      value = args[++i];
    }
    result.error = store(o, given, option->target, *value);
    if (!result.error.empty()) return result;
  }
  if (o.engine && !engine_index(*o.engine)) {
    result.error = "unknown engine '" + *o.engine + "' (baidu, 360, sogou, google or bing)";
  } else if (o.output_style.format != RecordFormat::template_line && given.encoding == TextEncoding::gbk) {
    result.error = "--encoding gbk is for the template format only; csv and jsonl are always utf-8";
  } else if (o.suggest_page && !o.engine) {
    result.error = "--suggest-profile needs the page's engine (-e)";
  } else if (!o.help && !o.version && !o.print_profiles && !o.suggest_page && o.keyword_args.empty() &&
             !o.keywords_file) {
    result.error = "no keywords given";
  }
  const bool template_lines = o.output_style.format == RecordFormat::template_line;
  o.output_style.encoding = template_lines ? given.encoding.value_or(TextEncoding::gbk) : TextEncoding::utf8;
  return result;
}

const char* cli_usage() {
  return "usage: verodero-cli [options] [keyword ...]\n"
         "Collects the results of each keyword from a search engine into a file per keyword.\n"
         "\n"
         "  -e, --engine NAME       baidu, 360, sogou, google or bing (default baidu)\n"
         "  -f, --first-page N      first result page (default 1)\n"
         "  -p, --pages N           number of the last page; 0 reads until the results end (default 0)\n"
         "  -w, --pause SECONDS     pause after each page, whole seconds (default 1.5, read as 1)\n"
         "  -t, --template TEXT     line template: #网址# #标题# #关键词# #页号# #排名# #摘要# #引擎# "
         "#时间#\n"
         "  -d, --dir FOLDER        output folder (default ~/关键词采集网址)\n"
         "  -x, --ext EXT           file extension (default htm; csv and jsonl for those formats)\n"
         "      --keywords FILE     also read one keyword per line from FILE (- for standard input)\n"
         "      --settings FILE     take the defaults from a settings file written by the window\n"
         "      --profiles TABLE    the engine table: current (today's pages, the default), classic (the\n"
         "                          markup of the early 2010s), auto (every page read by its structure\n"
         "                          alone) or a profiles FILE; without it, engines.ini beside the\n"
         "                          settings file when there is one, else current\n"
         "      --no-fallback       a page the table's expressions do not read is reported as not\n"
         "                          recognized instead of being read by its structure\n"
         "      --suggest-profile PAGE\n"
         "                          write a profiles-file entry for the -e engine whose expressions read\n"
         "                          the results of the kept PAGE as its structure does\n"
         "      --print-profiles [classic|current|auto]\n"
         "                          write an engine table in the profiles file's form (default: the one\n"
         "                          --profiles chooses)\n"
         "      --cacert FILE       trust the CA certificates of FILE (PEM) besides the system's\n"
         "      --keep-pages DIR    keep every result page fetched in DIR as KEYWORD_PAGE.html\n"
         "      --connect-to H:P:A:Q  send requests for host H port P to address A port Q (repeatable)\n"
         "      --parallel-redirects N  resolve a page's redirect links with up to N queries at a time\n"
         "                          (1 to 64; default 1, one after another)\n"
         "      --format FORMAT     template (the line template, the default), csv or jsonl\n"
         "      --encoding NAME     gbk (the default) or utf-8, for template lines; csv and jsonl are utf-8\n"
         "  -o, --output FILE       every keyword's lines into FILE (- for standard output), no keyword "
         "files\n"
         "      --unique            leave out a link the keyword already has in this run\n"
         "  -j, --jobs N            collect up to N keywords at once, each in a lane of its own with its\n"
         "                          own proxy and pause (1 to 64; default 1)\n"
         "      --proxy URL         send every request through this proxy (repeatable; lanes take them\n"
         "                          in turn): http://, https://, socks5:// or socks5h://, with\n"
         "                          user:password@ where needed\n"
         "      --proxies FILE      the same for each line of FILE (# starts a comment)\n"
         "      --retries N         ask again for a page that came as a verification page, failed or\n"
         "                          timed out, up to N times, through the next free proxy (0 to 100;\n"
         "                          default 2 with --jobs, --proxy, --proxies or --backoff, else 0)\n"
         "      --backoff SECONDS   wait before the first retry, doubled for each further one, with up to\n"
         "                          a tenth more at random (default 5); a proxy that got three\n"
         "                          verification pages in a row rests ten times as long\n"
         "      --journal FILE      append a JSON line per keyword when it ends (keyword, engine,\n"
         "                          first_page, last_page, lines, outcome, file, time); each keyword's\n"
         "                          file appears whole when the keyword ends\n"
         "      --resume FILE       skip the keywords that journal FILE shows done, collect the rest into\n"
         "                          the same files and append to FILE\n"
         "  -q, --quiet             no progress on standard error\n"
         "  -h, --help              this text\n"
         "      --version           the version\n"
         "\n"
         "Exit status: 0 done or stopped, 1 some keyword's lines could not be written, 2 bad options,\n"
         "3 an engine asked for verification, a page could not be had, a request timed out, a page's\n"
         "structure was not recognized, a page was not had whole or a redirect query failed\n"
         "(1 wins when both 1 and 3 happen).\n"
         "Ctrl-C stops after the page in progress; a second Ctrl-C ends at once.\n";
}

}  // namespace vd
