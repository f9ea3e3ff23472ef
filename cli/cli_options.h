// The command line's options. Every value of a box (-e, -f, -p, -w, -t, -d, -x) is kept as the text the
// window's box would hold (GBK), so the run reads it exactly as it reads the box.
//
// Each option is declared once, in the table of cli_options.cpp (its names, the name of its value, its
// help text and what it stores); the parser (getopt_long) and the usage text are made from that table.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "collect/output/output_style.h"
#include "system/result.h"

namespace vd {

struct CliOptions {
  // Texts as the boxes hold them; unset ones take the settings file's value, then the window's default.
  std::optional<std::string> engine;  // "baidu", "360", "sogou", "google" or "bing", whichever name was given
  std::optional<std::string> first_page;          // digits, 1 or more
  std::optional<std::string> page_limit;          // digits
  std::optional<std::string> pause;               // digits with at most one decimal point
  std::optional<std::string> line_template;       // GBK
  std::optional<std::string> line_template_utf8;  // the same as given, UTF-8
  std::optional<std::string> output_directory;
  std::optional<std::string> extension;

  std::vector<std::string> keyword_args;  // GBK
  // The keyword arguments as given (UTF-8, or GBK bytes when not UTF-8).
  std::vector<std::string> keyword_args_given;
  std::optional<std::string> keywords_file;  // a path as given (the file system's encoding), "-" for stdin
  std::optional<std::string> settings_file;  // the same
  std::optional<std::string> profiles_file;  // the same; "classic", "current" and "auto" name built-in tables
  std::optional<std::string> cacert_file;    // the same
  std::optional<std::string> keep_pages;     // a folder, the same
  std::vector<std::string> connect_to;
  int parallel_redirects = 1;  // redirect queries of a page under way at a time; 1: one after another
  OutputStyle output_style;    // --format, --encoding (csv and jsonl: always utf-8), --unique
  std::optional<std::string> output_file;  // -o: one file for every keyword, as given; "-": standard output

  // Many keywords (lanes.h). Each is unset when not given.
  std::optional<int> jobs;                  // keywords collected at once, 1 to max_jobs
  std::vector<std::string> proxy_urls;      // --proxy, checked (proxies.h), in their order
  std::optional<std::string> proxies_file;  // a path as given
  std::optional<int> retries;               // 0 to max_retries
  std::optional<double> backoff_seconds;    // 0 to max_backoff_seconds
  std::optional<std::string> journal_file;  // a path as given
  std::optional<std::string> resume_file;   // the same
  std::optional<int> verify_stop;           // --verify-stop: verification pages in a row that stop asking
  std::optional<int> block_wait_minutes;    // --block-wait: minutes a blocked run may rest first
  bool quiet = false;
  bool verbose = false;  // every status text, a line each, in place of the progress
  bool help = false;
  bool version = false;
  bool print_profiles = false;
  std::string print_table;   // "classic", "current" or "auto" after --print-profiles; empty: the table in use
  bool no_fallback = false;  // a page the expressions do not read is not read by its structure
  std::optional<std::string> suggest_page;  // --suggest-profile: a kept page, a path as given
};

inline constexpr int max_jobs = 64;
inline constexpr int max_retries = 100;
inline constexpr int max_verify_stop = 1000;
inline constexpr int max_block_wait_minutes = 7 * 24 * 60;
inline constexpr double max_backoff_seconds = 3600;
inline constexpr int max_pause_seconds = 86400;

// argv[0] is skipped. Short options take their value attached (-p2) or as the next argument, and flags
// bundle (-qV); long options take it after "=" or as the next argument, and may be shortened to any
// prefix that names one option. Arguments after "--" are keywords. Values given in UTF-8 become GBK; a
// value that is not valid UTF-8 is taken as GBK. A line that is not good is an error (invalid, one line of
// UTF-8) whose value holds the options read up to the fault.
Result<CliOptions> parse_cli_options(const std::vector<std::string>& args);

// The index of an engine name in the radio-button order, or nullopt for an unknown name. The English
// names in any letter case, and the window's captions (百度, 360 or 360搜索, 搜狗, 谷歌, 必应) in UTF-8 or
// GBK.
std::optional<int> engine_index(const std::string& name);

// The help text, made from the options' table.
const std::string& cli_usage();

}  // namespace vd
