// Stand-ins for the front end and the network in the collection tests: controls that record what the run
// shows, a page source that serves pages from memory, a desktop that records messages, the page step's
// stages run on a page of the source, and small result pages in each engine's markup.
#pragma once

#include <array>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "collect/engines/engine_profile.h"
#include "collect/output/line_destination.h"
#include "collect/output/output_records.h"
#include "collect/run/page_step.h"
#include "collect/run/run_controls.h"
#include "system/desktop.h"
#include "system/reactor.h"
#include "tests/support/page_source.h"
#include "tests/support/temp_dir.h"
#include "text/encoding.h"
#include "text/gbk_literal.h"
#include "text/regex_service.h"
#include "text/text_ops.h"

namespace vd::test {

using namespace vd::literals;

// The controls of the window, as plain fields; records every caption and status text set.
class FakeControls : public RunControls {
 public:
  std::string output_directory;
  std::string keywords;
  std::string first_page = "1";
  std::string extension = "htm";
  std::string pause = "0";
  std::string page_limit = "0";
  std::string line_template = "#网址#|#标题#"_gbk;
  std::array<bool, kEngineCount> engines{true, false, false, false};

  std::string caption = "开始采集"_gbk;
  std::vector<std::string> captions;
  std::vector<std::string> status[2];
  // Runs after a status text is set, for tests that act at a given moment of a run.
  std::function<void(int pane, const std::string& text)> on_status;

  std::string output_directory_text() override { return output_directory; }
  std::string keyword_text() override { return keywords; }
  std::string first_page_text() override { return first_page; }
  std::string extension_text() override { return extension; }
  std::string pause_text() override { return pause; }
  std::string page_limit_text() override { return page_limit; }
  std::string template_text() override { return line_template; }
  std::array<bool, kEngineCount> engine_buttons() override { return engines; }
  std::string button_caption() override { return caption; }
  void set_button_caption(std::string_view text) override {
    caption = text;
    captions.emplace_back(text);
  }
  void set_status(int pane, std::string_view text) override {
    status[pane].emplace_back(text);
    if (on_status) on_status(pane, status[pane].back());
  }
};

// Pages and redirect targets by address; an address it does not know gives the empty text, as a failed
// request does. Records every address asked for. The final address of a page is its own unless
// final_urls names another (a redirect that was followed); a redirect query without a Location answers
// with the body in redirect_bodies, if any.
class FakeWeb : public PageSource {
 public:
  std::map<std::string, std::string> pages;
  std::map<std::string, std::string> final_urls;
  std::map<std::string, std::string> redirects;
  std::map<std::string, std::string> redirect_bodies;
  std::vector<std::string> fetched;
  std::vector<std::string> queried;
  // Runs while a page is "being fetched", before its text is returned.
  std::function<void(const std::string& url)> during_fetch;

  std::string fetch_page(std::string_view url, std::string* final_url) override {
    fetched.emplace_back(url);
    if (during_fetch) during_fetch(fetched.back());
    if (final_url != nullptr) {
      const auto moved = final_urls.find(std::string(url));
      *final_url = moved == final_urls.end() ? std::string(url) : moved->second;
    }
    const auto found = pages.find(std::string(url));
    return found == pages.end() ? std::string() : found->second;
  }
  std::string query_redirect_target(std::string_view url) override {
    queried.emplace_back(url);
    const auto found = redirects.find(std::string(url));
    return found == redirects.end() ? std::string() : found->second;
  }
  RedirectReply query_redirect(std::string_view url) override {
    RedirectReply answer{query_redirect_target(url), {}};
    const auto body = redirect_bodies.find(std::string(url));
    if (answer.location.empty() && body != redirect_bodies.end()) answer.body = body->second;
    return answer;
  }
};

// Runs `act` on the reactor every `period` until it returns false or the object goes: a test's look at a
// run in progress, from the run's own loop.
class Every {
 public:
  Every(Reactor& reactor, std::chrono::milliseconds period, std::function<bool()> act)
      : reactor_(reactor), period_(period), act_(std::move(act)) {
    arm();
  }
  ~Every() { reactor_.cancel(timer_); }
  Every(const Every&) = delete;
  Every& operator=(const Every&) = delete;

 private:
  void arm() {
    timer_ = reactor_.call_after(period_, [this] {
      timer_ = 0;
      if (act_()) arm();
    });
  }
  Reactor& reactor_;
  std::chrono::milliseconds period_;
  std::function<bool()> act_;
  Reactor::TimerId timer_ = 0;
};

// What the page step's stages read and write besides their arguments; the references outlive it.
struct StagedStep {
  RunControls& controls;
  PageSource& web;
  RegexService& titles;
  LineDestination& output;
  std::int32_t& run_total;
};

// One result page of an engine read through the page step's stages, as a lane of the run engine runs
// them (lanes.h), its transfers answered by the source at once: page_request, the fetch, read_raw_entries,
// redirect_links with every query, take_entries; outcome, when given, receives page_outcome's answer.
// Writes nothing.
inline PageEntries read_page_in_stages(StagedStep& step, const EngineProfile& profile,
                                       std::string_view keyword, std::int32_t page,
                                       PageOutcome* outcome = nullptr) {
  const PageRequest request = page_request(profile, keyword, page);
  const FetchedPage fetched = step.web.fetch(request);
  PageReading reading = read_raw_entries(profile, fetched, request.url);
  std::vector<RedirectReply> answers;
  for (const std::string& link : redirect_links(profile, reading))
    answers.push_back(step.web.query_redirect(link));
  PageEntries entries =
      take_entries(step.controls, step.titles, profile, std::move(reading), std::move(answers));
  if (outcome != nullptr) *outcome = page_outcome(profile, fetched, entries);
  return entries;
}

// A page read through the stages on its own, with controls that take nothing from it and titles cleaned
// of markup (or left as the reading gives them); nothing is written.
inline PageEntries read_page_alone(PageSource& web, const EngineProfile& profile, std::string_view keyword,
                                   PageOutcome* outcome = nullptr, bool clean_titles = true) {
  FakeControls controls;
  RegexService titles;
  if (clean_titles) titles.set_pattern(markup_pattern());
  KeywordOutput output;
  std::int32_t total = 0;
  StagedStep step{controls, web, titles, output, total};
  return read_page_in_stages(step, profile, keyword, 1, outcome);
}

// One page of a keyword through every stage, as a lane of one without retries runs it: status pane 1
// says "搜索中......", the engine comes from the controls and its profile from the active table, and
// finish_page decides and writes. True: the page was accepted and written. outcome, when given, receives
// what the page was.
inline bool collect_page_in_stages(StagedStep& step, std::string_view keyword, std::int32_t page,
                                   std::string& previous_links, PageOutcome* outcome = nullptr) {
  const std::shared_ptr<const ProfileTable> profiles = active_profiles();
  const TextEncoding text = table_text(*profiles);
  const std::string trimmed = text == TextEncoding::utf8 ? std::string(keyword) : trim_spaces(keyword);
  step.controls.set_status(1, "搜索中......"_gbk);
  PageEntries entries;
  PageOutcome what = PageOutcome::end_of_results;
  const auto engine = select_engine(step.controls.engine_buttons());
  if (engine)
    entries = read_page_in_stages(step, (*profiles)[static_cast<int>(*engine)], trimmed, page, &what);
  const PageOrigin origin{trimmed, engine.value_or(SearchEngine::Baidu), page, text};
  const bool accepted =
      finish_page(step.controls, step.output, step.run_total, entries, what, previous_links, origin, nullptr);
  if (outcome != nullptr) *outcome = what;
  return accepted;
}

// Records the messages shown and answers OK; installed for the object's life.
class RecordingDesktop : public Desktop {
 public:
  std::vector<std::pair<std::string, std::string>> messages;  // text, title

  RecordingDesktop() { install_desktop(this); }
  ~RecordingDesktop() override { install_desktop(nullptr); }
  MessageAnswer show_message(std::string_view text, MessageButtons buttons, std::string_view title) override {
    messages.emplace_back(text, title);
    return kAnswerOk;
  }
  std::string clipboard_text() override { return {}; }
};

// One result of a fixture page: the raw href and the anchor text as the page holds them.
struct PageResult {
  std::string href;
  std::string title;
};

// Result pages in each engine's current markup, with the entries in page order.
inline std::string baidu_page(const std::vector<PageResult>& results) {
  std::string page = "<html><body><div id=\"content_left\">";
  for (const auto& r : results) {
    page += "<div class=\"result\"><h3 class=\"t\"><a href=\"" + r.href + "\" target=\"_blank\">" + r.title +
            "</a></h3></div>";
  }
  return page + "</div><p id=\"page\" ><a href=\"/s?pn=10\">2</a></p></body></html>";
}

inline std::string so_page(const std::vector<PageResult>& results) {
  std::string page = "<html><ul id=\"m-result\" class=\"result\">";
  for (const auto& r : results) {
    page += "<li class=\"res-list\"><h3 class=\"res-title\"><a href=\"" + r.href + "\">" + r.title +
            "</a></h3></li>";
  }
  return page + "</ul><div id=\"page\"><a href=\"/s?pn=2\">2</a></div></html>";
}

inline std::string sogou_page(const std::vector<PageResult>& results) {
  std::string page = "<html><div class=\"results\" >";
  for (const auto& r : results) {
    page += "<div class=\"vrwrap\"><h3 class=\"vrTitle\"><a target=\"_blank\" href=\"" + r.href + "\">" +
            r.title + "</a></h3></div>";
  }
  return page + "</div><table id=\"hint_container\"></table></html>";
}

inline std::string google_page(const std::vector<PageResult>& results) {
  std::string page = "<html><div id=\"ires\"><ol>";
  for (const auto& r : results) {
    page += "<li class=\"g\"><h3 class=\"r\"><a href=\"" + r.href + "\">" + r.title + "</a></h3></li>";
  }
  return page + "</ol></div></html>";
}

// The GBK names of the files in a folder, sorted.
inline std::vector<std::string> file_names(const std::string& folder) {
  std::vector<std::string> names;
  for (const auto& item : std::filesystem::directory_iterator(folder)) {
    names.push_back(utf8_to_gbk(item.path().filename().string()));
  }
  std::sort(names.begin(), names.end());
  return names;
}

// The contents of the file named (GBK) in the folder.
inline std::string file_in(const std::string& folder, std::string_view gbk_name) {
  return read_file(folder + "/" + gbk_to_utf8(gbk_name));
}

}  // namespace vd::test
