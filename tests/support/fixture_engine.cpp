/*
 * Plays the search engines for the collection tests from a local HTTP server. Each request goes to
 * answer, which chooses by Host and path: a blocked or rate-limited client gets the captcha page,
 * the Baidu /link address redirects to an entry's link, verification mode sends engines to their
 * check pages, and any other request gets a result page built from the keyword and page in its
 * query. The expected_* functions build, from the same keyword, page and entry numbers, the links,
 * titles and files a correct collection should produce. The blocked-client list and per-client
 * search times are shared state guarded by clients_mutex_.
 */
#include "tests/support/fixture_engine.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <utility>

#include "text/encoding.h"
#include "text/gbk_literal.h"

namespace vd::test {
namespace {

using namespace vd::literals;

// The index into this table is the engine number used everywhere else; kEngineNames,
// kVerificationAddresses and kKeys in keyword_of are ordered to match it, and engine_of_host
// relies on its four entries.
constexpr const char* kHosts[] = {"www.baidu.com", "www.so.com", "www.sogou.com", "www.google.com"};
// Hosts that reach the server without pages of their own.
constexpr const char* kRoutedOnlyHosts[] = {"www.bing.com"};
constexpr const char* kEngineNames[] = {"baidu", "360", "sogou", "google"};
constexpr const char* kCaptchaHosts[] = {"wappass.baidu.com", "qcaptcha.so.com"};
// Where each engine sends a blocked client.
constexpr const char* kVerificationAddresses[] = {
    "http://wappass.baidu.com/static/captcha/tuxing.html?ak=fixture",
    "http://qcaptcha.so.com/?ret=http%3A%2F%2Fwww.so.com%2Fs",
    "http://www.sogou.com/antispider/?from=%2Fweb",
    "http://www.google.com/sorry/index?continue=http://www.google.com/search",
};
// The page served, in verification mode, to requests for a captcha host or path.
constexpr const char* kCaptchaPage =
    "<html><head><title>captcha</title></head><body><img src=\"/c.png\"></body></html>";

// The port is dropped before comparing. Sogou's and Google's check pages live on their own engine
// hosts, so those are recognised by path prefix instead.
bool is_captcha_request(std::string_view host, std::string_view path) {
  if (std::size_t colon = host.find(':'); colon != std::string_view::npos) host = host.substr(0, colon);
  for (const char* captcha : kCaptchaHosts) {
    if (host == captcha) return true;
  }
  return path.starts_with("/antispider") || path.starts_with("/sorry/");
}

// Two lowercase digits per byte, high nibble first; the byte 0x4A becomes "4a". This keeps links
// and tokens ASCII whatever GBK bytes the keyword holds.
std::string hex_of(std::string_view bytes) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string out;
  for (unsigned char c : bytes) {
    out += kDigits[c >> 4];
    out += kDigits[c & 15];
  }
  return out;
}

int engine_of_host(std::string_view host) {
  if (std::size_t colon = host.find(':'); colon != std::string_view::npos) host = host.substr(0, colon);
  for (int i = 0; i < 4; ++i) {
    if (host == kHosts[i]) return i;
  }
  return -1;
}

// The raw title as a page shows it, GBK: the keyword in an emphasis element, then a reference.
std::string raw_title(std::string_view keyword_gbk, int page, int entry) {
  // expected_title is this text without the <em> tags and the &nbsp;, so a collection that matches
  // it must have stripped them.
  return "<em>" + std::string(keyword_gbk) + "</em>&nbsp;" + "第"_gbk + std::to_string(page) + "页"_gbk +
         "第"_gbk + std::to_string(entry) + "条"_gbk;
}

// answer decodes this token back at /link; keyword "ab", page 2, entry 3 give "6162.2.3".
std::string baidu_token(std::string_view keyword_gbk, int page, int entry) {
  return hex_of(keyword_gbk) + "." + std::to_string(page) + "." + std::to_string(entry);
}

// Baidu hides the link behind its /link redirect, Google wraps it in /url?q= with extra
// parameters, and 360 and Sogou show it directly.
std::string entry_markup(int engine, std::string_view keyword_gbk, int page, int entry) {
  const std::string title = raw_title(keyword_gbk, page, entry);
  const std::string link = FixtureEngine::expected_link(engine, keyword_gbk, page, entry);
  switch (engine) {
    case kFixtureBaidu:
      return "<div class=\"result c-container\" id=\"" + std::to_string(entry) +
             "\"><h3 class=\"t\"><a href=\"http://www.baidu.com/link?url=" +
             baidu_token(keyword_gbk, page, entry) + "\" target=\"_blank\">" + title +
             "</a></h3><div class=\"c-abstract\">abstract</div></div>\n";
    case kFixture360:
      return "<li class=\"res-list\"><h3 class=\"res-title \"><a href=\"" + link +
             "\" data-res=\"1\" target=\"_blank\">" + title + "</a></h3><p>abstract</p></li>\n";
    case kFixtureSogou:
      return "<div class=\"vrwrap\"><h3 class=\"vrTitle\"><a target=\"_blank\" href=\"" + link +
             "\" id=\"uigs_" + std::to_string(entry) + "\">" + title + "</a></h3></div>\n";
    default:
      return "<li class=\"g\"><h3 class=\"r\"><a href=\"/url?q=" + link + "&amp;sa=U&amp;ei=abc\">" + title +
             "</a></h3><div class=\"s\">abstract</div></li>\n";
  }
}

// Each engine's block wraps the entries, and block_end also adds the markup that follows the block
// on that engine's page.
const char* block_start(int engine) {
  switch (engine) {
    case kFixtureBaidu:
      return "<div id=\"content_left\">\n";
    case kFixture360:
      return "<ul id=\"m-result\" class=\"result\">\n";
    case kFixtureSogou:
      return "<div class=\"results\" >\n";
    default:
      return "<div id=\"ires\"><ol>\n";
  }
}

const char* block_end(int engine) {
  switch (engine) {
    case kFixtureBaidu:
      return "</div>\n<p id=\"page\" ><a href=\"/s?pn=10\">next</a></p>\n";
    case kFixture360:
      return "</ul>\n<div id=\"page\"><a href=\"#\">next</a></div>\n";
    case kFixtureSogou:
      return "</div>\n<table id=\"hint_container\" class=\"hint\"><tr><td></td></tr></table>\n";
    default:
      return "</ol></div>\n";
  }
}

// pn=20 on Baidu gives page 3 and start=10 on Google gives page 2. A missing parameter reads as 0,
// so 360 and Sogou ask for page 0, which result_page clamps to 1.
int page_of(int engine, std::string_view target) {
  switch (engine) {
    case kFixtureBaidu:
      return std::atoi(query_value(target, "pn").c_str()) / 10 + 1;
    case kFixture360:
      return std::atoi(query_value(target, "pn").c_str());
    case kFixtureSogou:
      return std::atoi(query_value(target, "page").c_str());
    default:
      return std::atoi(query_value(target, "start").c_str()) / 10 + 1;
  }
}

// The engine must be 0 to 3. Google's keyword is kept as the decoded UTF-8 bytes, and the others
// are converted to GBK, the form the fixture builds pages and links from.
std::string keyword_of(int engine, std::string_view target) {
  static constexpr const char* kKeys[] = {"wd", "q", "query", "q"};
  const std::string decoded = percent_decode(query_value(target, kKeys[engine]));
  return engine == kFixtureGoogle ? decoded : utf8_to_gbk(decoded);
}

}  // namespace

// A '%' is decoded only when two hex digits follow it; "%E4a" gives the byte 0xE4 and then 'a',
// while "%4" at the end stays as it is. A '+' is not turned into a space.
std::string percent_decode(std::string_view text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '%' && i + 2 < text.size() && std::isxdigit(static_cast<unsigned char>(text[i + 1])) &&
        std::isxdigit(static_cast<unsigned char>(text[i + 2]))) {
      out += static_cast<char>(std::strtol(std::string(text.substr(i + 1, 2)).c_str(), nullptr, 16));
      i += 2;
    } else {
      out += text[i];
    }
  }
  return out;
}

// The value of the first pair whose name is exactly key: for "/s?wd=a&pn=20", key "pn" gives "20",
// and key "p" finds nothing because the byte after "p" is not '='. A missing '?' or key gives an
// empty string.
std::string query_value(std::string_view target, std::string_view key) {
  std::size_t q = target.find('?');
  if (q == std::string_view::npos) return {};
  std::string_view query = target.substr(q + 1);
  while (!query.empty()) {
    std::size_t amp = query.find('&');
    std::string_view pair = query.substr(0, amp);
    if (pair.size() > key.size() && pair.substr(0, key.size()) == key && pair[key.size()] == '=') {
      return std::string(pair.substr(key.size() + 1));
    }
    if (amp == std::string_view::npos) break;
    query = query.substr(amp + 1);
  }
  return {};
}

// answer is registered as the server's otherwise handler, and the tls option decides the server's
// scheme.
FixtureEngine::FixtureEngine(FixtureOptions options)
    : options_(std::move(options)), server_(HttpServerOptions{options_.tls}) {
  server_.otherwise([this](const HttpRequest& request) { return answer(request); });
}

const char* FixtureEngine::host(int engine) { return kHosts[engine]; }

std::string FixtureEngine::connect_to(std::string_view host) const {
  return std::string(host) + (server_.tls() ? ":443" : ":80") +
         ":127.0.0.1:" + std::to_string(server_.port());
}

// The routed-only hosts reach the server, but answer finds no engine for them and returns not
// found.
std::vector<std::string> FixtureEngine::connect_to_all() const {
  std::vector<std::string> all;
  for (const char* h : kHosts) all.push_back(connect_to(h));
  for (const char* h : kRoutedOnlyHosts) all.push_back(connect_to(h));
  return all;
}

std::vector<std::string> FixtureEngine::connect_to_verification() const {
  std::vector<std::string> all;
  for (const char* h : kCaptchaHosts) all.push_back(connect_to(h));
  return all;
}

std::string FixtureEngine::expected_link(int engine, std::string_view keyword_gbk, int page, int entry) {
  return std::string("http://example.com/") + kEngineNames[engine] + "/" + hex_of(keyword_gbk) + "/" +
         std::to_string(page) + "/" + std::to_string(entry);
}

std::string FixtureEngine::expected_title(std::string_view keyword_gbk, int page, int entry) {
  return std::string(keyword_gbk) + "第"_gbk + std::to_string(page) + "页"_gbk + "第"_gbk +
         std::to_string(entry) + "条"_gbk;
}

// A last of zero or less, or beyond the configured pages, means every page, and a first below 1
// starts at page 1. Every occurrence of each placeholder is replaced, and each line ends in CRLF.
std::string FixtureEngine::expected_file(int engine, std::string_view keyword_gbk, int first, int last,
                                         std::string_view line_template_gbk) const {
  if (last <= 0 || last > options_.pages) last = options_.pages;
  std::string file;
  for (int page = std::max(first, 1); page <= last; ++page) {
    for (int entry = 1; entry <= options_.entries; ++entry) {
      std::string line(line_template_gbk);
      const std::string link = expected_link(engine, keyword_gbk, page, entry);
      const std::string title = expected_title(keyword_gbk, page, entry);
      for (std::size_t at; (at = line.find("#网址#"_gbk)) != std::string::npos;) {
        line.replace(at, "#网址#"_gbk.size(), link);
      }
      for (std::size_t at; (at = line.find("#标题#"_gbk)) != std::string::npos;) {
        line.replace(at, "#标题#"_gbk.size(), title);
      }
      file += line + "\r\n";
    }
  }
  return file;
}

// The page number is clamped into range, so any request gets a page. The body is built in GBK and
// converted whole when utf8 is set, matching the declared charset.
std::string FixtureEngine::result_page(int engine, const std::string& keyword_gbk, int page) const {
  page = std::clamp(page, 1, options_.pages);
  std::string body =
      options_.utf8 ? "<html><head><meta http-equiv=\"Content-Type\" content=\"text/html; charset=utf-8\">"
                    : "<html><head><meta http-equiv=\"Content-Type\" content=\"text/html; charset=gbk\">";
  body += "<title>fixture</title></head><body>\n";
  body += block_start(engine);
  for (int entry = 1; entry <= options_.entries; ++entry)
    body += entry_markup(engine, keyword_gbk, page, entry);
  body += block_end(engine);
  body += "</body></html>\n";
  return options_.utf8 ? gbk_to_utf8(body) : body;
}

// Changed under the same lock that turned_away takes.
void FixtureEngine::set_blocked_clients(std::vector<std::string> clients) {
  std::lock_guard lock(clients_mutex_);
  options_.blocked_clients = std::move(clients);
}

// A client on the blocked list is refused without a search being recorded. Otherwise each call
// records a search and drops those a second or more old. With a limit of 2, a third search within
// one second is turned away, and a limit of zero or less turns nobody away.
bool FixtureEngine::turned_away(const std::string& client) const {
  std::lock_guard lock(clients_mutex_);
  if (std::find(options_.blocked_clients.begin(), options_.blocked_clients.end(), client) !=
      options_.blocked_clients.end())
    return true;
  if (options_.search_limit <= 0) return false;
  const auto now = std::chrono::steady_clock::now();
  std::deque<std::chrono::steady_clock::time_point>& times = searches_[client];
  while (!times.empty() && now - times.front() >= std::chrono::seconds(1)) times.pop_front();
  times.push_back(now);
  return times.size() > static_cast<std::size_t>(options_.search_limit);
}

// Baidu's /link is exempt from turning away, so links from an already served page still resolve.
// The captcha-path check comes before the unknown-host check because the captcha hosts are not
// engines. Every reply carries the configured delay.
HttpReply FixtureEngine::answer(const HttpRequest& request) const {
  const std::string host = request.header("Host").value_or("");
  const int engine = engine_of_host(host);
  HttpReply reply;
  if (engine >= 0 && !(engine == kFixtureBaidu && request.path == "/link") && turned_away(request.peer)) {
    reply = HttpReply::page(options_.captcha_page, "text/html; charset=utf-8");
  } else if (options_.verification && is_captcha_request(host, request.path)) {
    reply = HttpReply::page(kCaptchaPage);
  } else if (engine < 0) {
    reply = HttpReply::not_found("unknown host");
  } else if (engine == kFixtureBaidu && request.path == "/link") {
    // The token is HEX.page.entry; the target is the entry's expected link.
    const std::string token = query_value(request.target, "url");
    std::string keyword;
    int page = 0, entry = 0;
    std::size_t dot1 = token.find('.'), dot2 = token.rfind('.');
    // Needs two separate dots; a malformed token leaves an empty keyword with page 0 and entry 0,
    // and still redirects.
    if (dot1 != std::string::npos && dot2 != dot1) {
      // Reads two hex digits per byte, up to the first dot.
      for (std::size_t i = 0; i + 1 < dot1; i += 2) {
        keyword += static_cast<char>(std::strtol(token.substr(i, 2).c_str(), nullptr, 16));
      }
      page = std::atoi(token.substr(dot1 + 1, dot2 - dot1 - 1).c_str());
      entry = std::atoi(token.substr(dot2 + 1).c_str());
    }
    reply = HttpReply::redirect(expected_link(kFixtureBaidu, keyword, page, entry));
  } else if (options_.verification) {
    reply = HttpReply::redirect(kVerificationAddresses[engine]);
  } else {
    reply = HttpReply::page(
        result_page(engine, keyword_of(engine, request.target), page_of(engine, request.target)),
        options_.utf8 ? "text/html; charset=utf-8" : "text/html");
  }
  reply.delay = options_.delay;
  return reply;
}

}  // namespace vd::test
