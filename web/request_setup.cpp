#include <algorithm>
#include <memory>
#include <utility>
#include <vector>

#include "text/text_ops.h"
#include "web/connect_to.h"
#include "web/cookie_store.h"
#include "web/curl_handle.h"
#include "web/dial_guard.h"
#include "web/request_composition.h"
#include "web/transfer_setup.h"
#include "web/trusted_certificates.h"
#include "web/url_pieces.h"

namespace vd {

namespace {

size_t on_body(char* data, size_t size, size_t count, void* user) {
  auto& t = *static_cast<RequestTransfer*>(user);
  std::size_t bytes = size * count;
  Bytes& body = t.record.response_body;
  std::size_t room = t.record.body_limit > body.size() ? t.record.body_limit - body.size() : 0;
  BodyBudget* budget = t.record.budget;
  if (budget != nullptr) room = std::min(room, budget->room());
  const std::size_t taken = std::min(bytes, room);
  body.append(data, taken);
  if (budget != nullptr) {
    budget->held += taken;
    t.record.charged += taken;
  }
  if (bytes > room) {
    t.record.body_cut = true;
    return 0;  // the limit is reached: the transfer stops and the rest is never read
  }
  return bytes;
}

size_t on_header(char* data, size_t size, size_t count, void* user) {
  auto& t = *static_cast<RequestTransfer*>(user);
  std::string_view line(data, size * count);
  // Each response of a redirect chain (or an interim 100) starts a new block; the last one is kept.
  if (line.starts_with("HTTP/")) {
    t.record.header_block.clear();
    t.record.response_body.clear();
    t.record.body_cut = false;
    if (t.record.budget != nullptr) t.record.budget->held -= std::exchange(t.record.charged, 0);
  }
  t.record.header_block += line;
  return size * count;
}

// The port written after the host of an https address; 443 when none is written.
std::int32_t secure_port(std::string_view url) {
  const std::size_t scheme = url.find("://");
  std::string_view authority = scheme == std::string_view::npos ? url : url.substr(scheme + 3);
  authority = authority.substr(0, authority.find_first_of("/?#"));
  const std::size_t colon = authority.rfind(':');
  if (colon == std::string_view::npos) return 443;
  std::int32_t port = 0;
  for (char c : authority.substr(colon + 1)) {
    if (c < '0' || c > '9' || port > 65535) return -1;
    port = port * 10 + (c - '0');
  }
  return port;
}

// Removes an Accept-Encoding line from the entries and gives its value; empty when there is none.
std::string take_accept_encoding(std::vector<std::string>& entries) {
  constexpr std::string_view name = "accept-encoding:";
  for (auto entry = entries.begin(); entry != entries.end(); ++entry) {
    if (entry->size() <= name.size() || ascii_lower(entry->substr(0, name.size())) != name) continue;
    std::string value = trim_spaces(entry->substr(name.size()));
    entries.erase(entry);
    return value;
  }
  return {};
}

// Codes with which the last request of a transfer got no answer at all: whatever arrived belongs to an
// earlier response of its redirect chain.
bool no_answer(CURLcode code) {
  switch (code) {
    case CURLE_UNSUPPORTED_PROTOCOL:
    case CURLE_URL_MALFORMAT:
    case CURLE_COULDNT_RESOLVE_PROXY:
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_CONNECT:
    case CURLE_OPERATION_TIMEDOUT:
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_TOO_MANY_REDIRECTS:
    case CURLE_GOT_NOTHING:
    case CURLE_SEND_ERROR:
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_LOGIN_DENIED:
    case CURLE_PROXY:
      return true;
    default:
      return false;
  }
}

bool is_host_name(std::string_view host) {
  if (host.empty()) return false;
  for (char c : host) {
    bool ok = (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.' || c == '_';
    if (!ok) return false;
  }
  return true;
}

}  // namespace

bool set_up_request(RequestSetup& setup) {
  RequestRecord& record = setup.transfer.record;
  const std::string& url = record.url;
  const bool secure = url_is_secure(url);
  setup.host = url_host(url);
  const std::string& host = setup.host;
  const std::string path = url_path(url);
  // Port 0 (a colon with no number after it) means the default port. A secure address takes a port
  // only when it writes one after its host.
  std::int32_t port = secure ? secure_port(url) : url_port(url);
  if (port == 0) port = secure ? 443 : 80;
  if (!is_host_name(host) || port < 1 || port > 65535) return false;

  setup.rules = transfer_rules(request_flags(secure, record.cookies, record.allow_redirects));
  const TransferRules& rules = setup.rules;
  const bool post = record.method == RequestMethod::post;
  const std::string agent = user_agent(record.extra_headers);
  const std::string header_text =
      compose_header_text({record.extra_headers, url, post, record.body, record.cookies});

  setup.handle = CurlHandle::make();
  if (!setup.handle) return false;
  std::vector<std::string> header_entries = client_header_entries(header_text, post);
  const std::string accept_encoding = take_accept_encoding(header_entries);
  CurlList& headers = setup.headers;
  CurlList& connect_to = setup.connect_to;
  const std::vector<std::string> connect_to_now = connect_to_entries();
  if (!headers.append_all(header_entries) || !connect_to.append_all(connect_to_now)) return false;
  // A redirect from the engine is not followed to a private address unless the request began at one.
  const std::string proxy = secure ? std::string() : record.proxy;
  setup.guard = std::make_unique<DialGuard>(RequestStart::user_address, connect_to_now,
                                            !proxy.empty() || setup.proxied);
  DialGuard& guard = *setup.guard;

  const bool default_port = port == (secure ? 443 : 80);
  const std::string address = curl_address((secure ? "https://" : "http://") + host +
                                           (default_port ? "" : ":" + std::to_string(port)) + path);
  RequestTransfer& transfer = setup.transfer;
  CURL* h = setup.handle.get();
  CurlOptions options(h);
  options.set(CURLOPT_URL, address.c_str())
      .set(CURLOPT_PATH_AS_IS, 1L)
      .set(CURLOPT_PROTOCOLS_STR, "http,https")
      .set(CURLOPT_REDIR_PROTOCOLS_STR, "http,https")
      .set(CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_1_1))
      .set(CURLOPT_NOSIGNAL, 1L)
      .set(CURLOPT_USERAGENT, agent.c_str())
      .set(CURLOPT_HTTPHEADER, headers.get())
      .set(CURLOPT_CONNECT_TO, connect_to.get())
      .set(CURLOPT_FOLLOWLOCATION, rules.follow_redirects ? 1L : 0L)
      .set(CURLOPT_MAXREDIRS, 20L)
      // Only URLs with the scheme http go through the proxy; an empty proxy keeps curl from reading the
      // proxy variables of the environment, and an empty no-proxy list from bypassing a given proxy.
      .set(CURLOPT_PROXY, proxy.c_str())
      .set(CURLOPT_NOPROXY, "")
      .set(CURLOPT_WRITEFUNCTION, on_body)
      .set(CURLOPT_WRITEDATA, &transfer)
      .set(CURLOPT_HEADERFUNCTION, on_header)
      .set(CURLOPT_HEADERDATA, &transfer);
  // curl sends the line itself and undoes the encodings it names.
  if (!accept_encoding.empty()) options.set(CURLOPT_ACCEPT_ENCODING, accept_encoding.c_str());
  guard.install(h, options);
  if (rules.use_cookie_store) {
    CURLSH* share = cookie_share();
    if (share == nullptr) return false;
    options.set(CURLOPT_SHARE, share).set(CURLOPT_COOKIEFILE, "");
  }
  if (post) {
    options.set(CURLOPT_POST, 1L)
        .set(CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(record.body.size()))
        .set(CURLOPT_POSTFIELDS, record.body.data());
  } else {
    options.set(CURLOPT_HTTPGET, 1L);
  }
  return options.ok() && apply_trusted_certificates(h);
}

TransferEnd transfer_end(const RequestRecord& record, CURLcode code) {
  // The body limit stops the transfer on purpose; the cut is told apart by body_cut.
  if (code == CURLE_OK || (code == CURLE_WRITE_ERROR && record.body_cut)) return TransferEnd::whole;
  const bool arrived = !record.header_block.empty() || !record.response_body.empty();
  return arrived && !no_answer(code) ? TransferEnd::broken : TransferEnd::unanswered;
}

void finish_request(RequestSetup& setup, CURLcode code) {
  RequestRecord& record = setup.transfer.record;
  CURL* h = setup.handle.get();
  record.end = transfer_end(record, code);
  const std::string& url = record.url;
  record.final_url = url;
  long redirects = 0;
  char* effective = nullptr;
  if (curl_easy_getinfo(h, CURLINFO_REDIRECT_COUNT, &redirects) == CURLE_OK && redirects > 0 &&
      curl_easy_getinfo(h, CURLINFO_EFFECTIVE_URL, &effective) == CURLE_OK && effective != nullptr)
    record.final_url = effective;

  // A redirect the guard refused leaves no page: the body of the redirect is not the page that was asked
  // for.
  if (setup.guard && setup.guard->refused() > 0) {
    record.response_body.clear();
    record.end = TransferEnd::unanswered;
  }

  CookiesReceived received = cookies_received(record.header_block);
  record.cookies_received = std::move(received.text);
  // A transfer that used the store has stored these cookies itself.
  if (!setup.rules.use_cookie_store) store_cookies(setup.host, received.cookies);
}

}  // namespace vd
