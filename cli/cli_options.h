// The command line's options. Every value is kept as the text the window's box would hold (GBK), so the
// run reads it exactly as it reads the box.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <vector>

#include "collect/output/output_style.h"

namespace vd {

struct CliOptions {
  // Texts as the boxes hold them; unset ones take the settings file's value, then the window's default.
  std::optional<std::string> engine;  // "baidu", "360", "sogou", "google" or "bing"
  std::optional<std::string> first_page;
  std::optional<std::string> page_limit;
  std::optional<std::string> pause;
  std::optional<std::string> line_template;
  std::optional<std::string> output_directory;
  std::optional<std::string> extension;

  std::vector<std::string> keyword_args;     // GBK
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
  bool quiet = false;
  bool help = false;
  bool version = false;
  bool print_profiles = false;
  std::string print_table;   // "classic", "current" or "auto" after --print-profiles; empty: the table in use
  bool no_fallback = false;  // a page the expressions do not read is not read by its structure
  std::optional<std::string> suggest_page;  // --suggest-profile: a kept page, a path as given
};

inline constexpr int max_jobs = 64;
inline constexpr int max_retries = 100;
inline constexpr double max_backoff_seconds = 3600;

struct CliParse {
  CliOptions options;
  std::string error;  // one line, UTF-8; empty when the line was good
};

// argv[0] is skipped. Values given in UTF-8 become GBK; a value that is not valid UTF-8 is taken as GBK.
CliParse parse_cli_options(const std::vector<std::string>& args);

// The index of an engine name in the radio-button order, or nullopt for an unknown name.
std::optional<int> engine_index(const std::string& name);

const char* cli_usage();

}  // namespace vd
