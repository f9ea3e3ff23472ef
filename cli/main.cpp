// verodero-cli: the collection run without a window.
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "cli/cli_front_end.h"
#include "cli/cli_options.h"
#include "cli/cli_settings.h"
#include "cli/keyword_input.h"
#include "collect/engines/engine_profile.h"
#include "collect/engines/profile_file.h"
#include "collect/output/page_keeper.h"
#include "collect/output/record_format.h"
#include "collect/output/run_output.h"
#include "collect/reading/profile_suggestion.h"
#include "collect/run/collection_run.h"
#include "collect/run/journal.h"
#include "collect/run/keyword_files.h"
#include "collect/run/lanes.h"
#include "collect/run/proxies.h"
#include "system/standard_streams.h"
#include "text/encoding.h"
#include "text/gbk_literal.h"
#include "text/numbers.h"
#include "text/regex_service.h"
#include "web/connect_to.h"
#include "web/transfer_loop.h"
#include "web/trusted_certificates.h"

namespace {

constexpr int kExitBadOptions = 2;
constexpr int kExitLinesLost = 1;
constexpr int kExitPagesTroubled = 3;
constexpr int kExitStopped = 130;  // the shell's status for a program that SIGINT ended

// A mistake on the line: the reason and where to read more, not the whole help, so that the reason is
// what the user sees.
int bad_options(const std::string& reason) {
  std::fprintf(stderr, "verodero-cli: %s\nTry 'verodero-cli --help' for more information.\n", reason.c_str());
  return kExitBadOptions;
}

// Bad input that is no option's form: the reason alone, without the usage.
int bad_input(const std::string& reason) {
  std::fprintf(stderr, "verodero-cli: %s\n", reason.c_str());
  return kExitBadOptions;
}

// The destination of -o, opened and started (the csv header) before any request, so that a file that
// cannot be written ends the program before the engines are asked. nullptr without -o; an error when the
// file cannot be written.
vd::Result<std::unique_ptr<vd::LineDestination>> open_run_output(const vd::CliOptions& options) {
  if (!options.output_file) return std::unique_ptr<vd::LineDestination>();
  using namespace vd::literals;
  const std::string& given = *options.output_file;
  const std::string name = given == "-"               ? "标准输出"_gbk
                           : vd::is_valid_utf8(given) ? vd::utf8_to_gbk(given)
                                                      : given;
  auto output = std::make_unique<vd::RunOutput>(given, name);
  if (!output->is_open())
    return {vd::ErrorCode::refused, "cannot write " + given + ": " + output->open_error()};
  const std::string start = vd::output_start(options.output_style.format);
  if (!start.empty() && !output->write_lines(start))
    return {vd::ErrorCode::write_failed, "cannot write " + given};
  return std::unique_ptr<vd::LineDestination>(std::move(output));
}

// The file at path is missing, not a regular file, or holds a beginning of start (nothing, for an empty
// start) and no more.
bool holds_no_more_than(const std::string& path, std::string_view start) {
  std::error_code error;
  if (!std::filesystem::is_regular_file(path, error)) return true;
  std::ifstream in(path, std::ios::binary);
  std::string text(start.size() + 1, '\0');
  in.read(text.data(), static_cast<std::streamsize>(text.size()));
  text.resize(static_cast<std::size_t>(in.gcount()));
  return in.eof() && start.starts_with(text);
}

// The -o file of a run with a journal, written a whole keyword at a time so that each journal line gives
// the file's size after its keyword. A new run empties the file and starts it; a resumed one cuts it back
// to the size the journal last gave, dropping what a kill left after it. A file the journal names no line
// of is taken up only while it holds no more than its start: other lines in it may be anyone's.
vd::Result<std::unique_ptr<vd::MergedFile>> open_journaled_output(const vd::CliOptions& options,
                                                                  const vd::JournalRecord* resumed) {
  const std::string& given = *options.output_file;
  const std::string start = vd::output_start(options.output_style.format);
  std::int64_t keep = -1;
  if (resumed != nullptr) {
    keep = resumed->size_to_keep(given);
    if (resumed->last_size(given) < 0 && keep == 0 && !holds_no_more_than(given, start))
      return {vd::ErrorCode::refused,
              "--resume " + *options.resume_file + ": " + given +
                  " holds lines the journal does not count (give the -o file the journal's run wrote, or "
                  "move this one away)"};
  }
  const std::string name = vd::is_valid_utf8(given) ? vd::utf8_to_gbk(given) : given;
  auto output = std::make_unique<vd::MergedFile>(given, name, start, keep);
  if (!output->is_open())
    return {vd::ErrorCode::refused, "cannot write " + given + ": " + output->open_error()};
  return output;
}

// The table --profiles names (classic, current or auto), else the file it names, else engines.ini
// beside the settings file when there is one, else the current table; a file starts from the current table
// unless its base line says otherwise. Its warnings go to standard error. False when a file given on the line
// cannot be read.
bool load_profiles(const vd::CliOptions& options) {
  if (options.profiles_file) {
    if (const vd::ProfileTable* table = vd::profile_table_named(*options.profiles_file)) {
      vd::set_active_profiles(*table);
      return true;
    }
  }
  std::string path;
  if (options.profiles_file) {
    const std::string& given = *options.profiles_file;
    path = vd::is_valid_utf8(given) ? vd::utf8_to_gbk(given) : given;
  } else {
    path = vd::default_profiles_path();
  }
  const vd::Result<vd::ProfileLoad> load = vd::load_active_profiles(path, vd::current_profiles());
  if (!load.ok()) return !options.profiles_file;
  const std::string warnings = vd::gbk_to_utf8(vd::profile_warnings_text(*load));
  std::size_t start = 0;
  for (std::size_t end; (end = warnings.find('\n', start)) != std::string::npos; start = end + 1) {
    std::fprintf(stderr, "verodero-cli: %s\n", warnings.substr(start, end - start).c_str());
  }
  return true;
}

// The folder exists, or was made, and is a folder.
bool folder_ready(const std::string& native_folder) {
  std::error_code error;
  std::filesystem::create_directories(native_folder, error);
  return std::filesystem::is_directory(native_folder, error);
}

// Retries, and rests for proxies that keep meeting verification pages, come with the options of a run of
// many keywords; a run without any of them asks for each page once, as it always has.
vd::RetryPolicy retry_policy(const vd::CliOptions& options) {
  const bool many = options.jobs || !options.proxy_urls.empty() || options.proxies_file || options.retries ||
                    options.backoff_seconds;
  vd::RetryPolicy policy;
  policy.retries = options.retries.value_or(many ? 2 : 0);
  policy.backoff =
      std::chrono::milliseconds(static_cast<std::int64_t>(options.backoff_seconds.value_or(5) * 1000));
  policy.rest_proxies = many;
  return policy;
}

vd::ProgressMode progress_mode(const vd::CliOptions& options) {
  if (options.quiet) return vd::ProgressMode::quiet;
  if (options.verbose) return vd::ProgressMode::verbose;
  return isatty(STDERR_FILENO) == 1 ? vd::ProgressMode::terminal : vd::ProgressMode::lines;
}

// Lost lines win over a stop and troubled pages: the files then do not even hold what was collected. A
// stop wins over troubled pages: the run did not end.
int exit_status(const vd::RunSummary& summary) {
  if (!summary.unwritable_keywords.empty()) return kExitLinesLost;
  if (summary.stopped) return kExitStopped;
  if (summary.hit_trouble() || summary.blocked) return kExitPagesTroubled;
  return 0;
}

// The settings the run's keywords are collected with, as the journal names them.
vd::JournalSettings journal_settings(const vd::CliSettings& settings) {
  vd::JournalSettings run;
  if (const auto engine = vd::select_engine(settings.engines)) run.engine = vd::engine_name(*engine);
  run.first_page = vd::page_before_first(settings.first_page) + 1;
  run.page_limit = std::max(vd::parse_integer(settings.page_limit), 0);
  return run;
}

}  // namespace

int main(int argc, char** argv) {
  using namespace vd::literals;
  // A closed standard input is an error for --keywords -, not an empty list; no file the run opens may
  // take the place of a closed standard stream (progress would be written into it); and a reader of the
  // progress or the report that goes away never stops the run: the writes just fail.
  const bool standard_input_open = vd::standard_stream_open(0);
  vd::plug_closed_standard_streams();
  vd::ignore_broken_pipes();
  const std::vector<std::string> args(argv, argv + argc);
  const vd::Result<vd::CliOptions> parsed = vd::parse_cli_options(args);
  const vd::CliOptions& options = *parsed;
  if (options.help) {
    std::fputs(vd::cli_usage().c_str(), stdout);
    return 0;
  }
  if (options.version) {
    std::puts("verodero-cli 1.0");
    return 0;
  }
  if (!parsed.ok()) return bad_options(parsed.message());
  if (!load_profiles(options)) return bad_input("cannot read profiles file " + *options.profiles_file);
  if (options.no_fallback) {
    vd::ProfileTable table = *vd::active_profiles();
    for (vd::EngineProfile& profile : table) profile.structure_fallback = false;
    vd::set_active_profiles(std::move(table));
  }
  if (options.suggest_page) {
    // The kept page as its bytes arrived; its charset is found in it (UTF-8 when it is, else GBK).
    std::ifstream in(*options.suggest_page, std::ios::binary);
    const std::string page((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (!in.good() && !in.eof()) return bad_input("cannot read " + *options.suggest_page);
    const vd::EngineProfile& profile = (*vd::active_profiles())[*vd::engine_index(*options.engine)];
    const std::string entry =
        vd::suggested_profile_entry(profile, page, "", vd::build_request_url(profile, "", 1));
    if (entry.empty()) {
      std::fprintf(stderr, "verodero-cli: no results found in %s by its structure\n",
                   options.suggest_page->c_str());
      return kExitPagesTroubled;
    }
    std::fputs(entry.c_str(), stdout);
    return 0;
  }
  if (options.print_profiles) {
    const vd::ProfileTable* named = vd::profile_table_named(options.print_table);
    const vd::ProfileTable& table = named != nullptr ? *named : *vd::active_profiles();
    std::fputs(vd::gbk_to_utf8(vd::profiles_file_text(table)).c_str(), stdout);
    return 0;
  }

  for (const std::string& entry : options.connect_to) {
    if (!vd::add_connect_to(entry))
      return bad_options("bad --connect-to '" + entry + "' (HOST:PORT:ADDR:PORT)");
  }
  if (options.keep_pages && !folder_ready(*options.keep_pages))
    return bad_input("cannot make the folder " + *options.keep_pages + " for --keep-pages");
  if (options.cacert_file) {
    const vd::Result<int> added = vd::add_trusted_certificates(*options.cacert_file);
    if (!added.ok()) return bad_input(added.message());
  }

  vd::Result<vd::CliSettings> settled = vd::settle_cli_settings(options);
  if (!settled.ok()) return bad_input(settled.message());

  const vd::Result<vd::KeywordText> keywords =
      vd::read_keywords(options.keyword_args_given, options.keywords_file.value_or(""), standard_input_open);
  if (!keywords.ok()) return bad_input(keywords.message());
  settled->keywords = keywords->text;
  settled->keywords_utf8 = keywords->utf8;

  const vd::Result<std::vector<vd::Proxy>> proxies =
      vd::gather_proxies(options.proxy_urls, options.proxies_file);
  if (!proxies.ok()) return bad_input(proxies.message());
  // Without proxies of the line, those of the environment, as curl and wget users expect.
  vd::EnvironmentProxies environment_proxies;
  if (options.proxy_urls.empty() && !options.proxies_file) {
    vd::Result<vd::EnvironmentProxies> read = vd::EnvironmentProxies::read();
    if (!read.ok()) return bad_input(read.message() + "; correct or unset it, or give --proxy");
    environment_proxies = std::move(read).value();
  }

  vd::LaneOptions lanes;
  lanes.jobs = options.jobs.value_or(1);
  lanes.proxies = *proxies;
  if (!environment_proxies.empty()) lanes.environment_proxies = &environment_proxies;
  lanes.retry = retry_policy(options);
  lanes.parallel_redirects = options.parallel_redirects;
  lanes.style = options.output_style;
  lanes.block.verify_stop = options.verify_stop.value_or(lanes.block.verify_stop);
  lanes.block.wait = std::chrono::minutes(options.block_wait_minutes.value_or(0));
  // The journals are held (locked) before the resumed one is read, so that a second run on them is
  // refused before it reads or writes anything.
  std::error_code no_file;
  if (options.resume_file &&
      !std::filesystem::exists(std::filesystem::symlink_status(*options.resume_file, no_file)))
    return bad_input("cannot read journal " + *options.resume_file + ": no such file");
  vd::Journal journal;
  if (const std::optional<std::string> path =
          options.journal_file ? options.journal_file : options.resume_file) {
    vd::Result<vd::Journal> opened = vd::Journal::open(*path);
    if (!opened.ok()) return bad_input(opened.message());
    journal = std::move(opened).value();
    lanes.journal = &journal;
    lanes.journal_path = *path;
  }
  vd::Journal resumed_hold;
  vd::JournalRecord resumed;
  if (options.resume_file) {
    if (!journal.is_file(*options.resume_file)) {
      vd::Result<vd::Journal> held = vd::Journal::open(*options.resume_file, false);
      if (!held.ok()) return bad_input(held.message());
      resumed_hold = std::move(held).value();
    }
    vd::Result<vd::JournalRecord> read = vd::JournalRecord::read(*options.resume_file);
    if (!read.ok()) return bad_input(read.message());
    resumed = std::move(read).value();
    const std::string conflict =
        resumed.settings_conflict(vd::run_keywords(settled->keywords), journal_settings(*settled));
    if (!conflict.empty()) return bad_input("--resume " + *options.resume_file + ": " + conflict);
    lanes.resume = &resumed;
    lanes.resume_path = *options.resume_file;
  }
  std::optional<vd::PageKeeper> keeper;
  if (options.keep_pages) {
    const std::string& folder = *options.keep_pages;
    keeper.emplace(vd::is_valid_utf8(folder) ? vd::utf8_to_gbk_extended(folder) : folder);
    lanes.keeper = &*keeper;
  }
  // Opened last, so that no other bad option leaves an emptied file behind.
  std::unique_ptr<vd::LineDestination> run_output;
  if (options.output_file && *options.output_file != "-" && lanes.journal != nullptr) {
    vd::Result<std::unique_ptr<vd::MergedFile>> opened =
        open_journaled_output(options, options.resume_file ? &resumed : nullptr);
    if (!opened.ok()) return bad_input(opened.message());
    vd::MergedFile* merged = opened->get();
    lanes.shared_size = [merged] { return merged->size(); };
    run_output = std::move(opened).value();
  } else {
    vd::Result<std::unique_ptr<vd::LineDestination>> opened = open_run_output(options);
    if (!opened.ok()) return bad_input(opened.message());
    run_output = std::move(opened).value();
  }
  lanes.shared_output = run_output.get();
  if (options.output_file) lanes.shared_output_file = *options.output_file;

  vd::CliControls controls(std::move(settled).value(), progress_mode(options));
  controls.set_button_caption("开始采集"_gbk);

  vd::RegexService titles;
  titles.set_pattern(vd::markup_pattern());
  vd::TransferLoop loop;
  vd::LaneRun run(controls, titles, loop, std::move(lanes));

  vd::CliInterrupts interrupts(
      loop.reactor(), [&run] { run.request_stop(); }, [&controls] { controls.tick(); });
  // The report goes to standard error with the progress: standard output carries the lines of -o - and
  // nothing else.
  vd::CliDesktop desktop([&controls] { controls.end_line(); }, stderr);
  vd::install_desktop(&desktop);
  vd::CliInterrupts::install_interrupt_handler();

  const vd::RunSummary summary = run.run();

  vd::install_desktop(nullptr);
  return exit_status(summary);
}
