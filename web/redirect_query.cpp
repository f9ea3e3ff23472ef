#include "web/redirect_query.h"

#include <algorithm>

#include "text/numbers.h"
#include "web/connect_to.h"
#include "web/curl_handle.h"
#include "web/dial_guard.h"
#include "web/page_charset.h"
#include "web/page_decoding.h"
#include "web/transfer_setup.h"
#include "web/trusted_certificates.h"

namespace vd {

namespace {

// The four header lines, in their order. The client adds only its Host line.
const std::vector<std::string> query_headers = {
    "User-Agent: Mozilla/4.0 (compatible; MSIE 6.0; Windows NT 5.1; SV1)",
    "Accept-Language: zh-cn",
    "Connection: Keep-Alive",
    "Accept: image/gif, image/x-xbitmap, image/jpeg, imagepeg, application/x-shockwave-flash, "
    "application/x-silverlight, */*",
};

// 5 s to resolve plus 5 s to connect; 10 s to send and 5 s to receive bound the rest.
constexpr long connect_timeout_ms = 10000;
constexpr long receive_silence_s = 5;
constexpr long whole_query_ms = 5000 + 5000 + 10000 + 5000;

size_t on_header(char* data, size_t size, size_t count, void* user) {
  auto& t = *static_cast<QueryTransfer*>(user);
  std::string_view line(data, size * count);
  if (line.starts_with("HTTP/")) {
    t.query.header_block.clear();
    t.query.body.clear();
    t.query.body_wanted = -1;
    t.query.header_whole = false;
  }
  t.query.header_block += line;
  if (line == "\r\n" || line == "\n") t.query.header_whole = true;
  return size * count;
}

// Without keep_body, or when the answer has a Location, the body is not wanted: stop at its first bytes.
size_t on_body(char* data, size_t size, size_t count, void* user) {
  Query& query = static_cast<QueryTransfer*>(user)->query;
  if (query.body_wanted < 0) query.body_wanted = query.keep_body && location_of(query.header_block).empty();
  if (query.body_wanted == 0) {
    query.stopped = true;
    return 0;
  }
  const std::size_t bytes = size * count;
  const std::size_t room = redirect_body_limit - std::min(query.body.size(), redirect_body_limit);
  if (bytes > room) {
    query.body.append(data, room);
    query.stopped = true;
    return 0;  // the limit is reached: the rest is never read
  }
  query.body.append(data, bytes);
  return bytes;
}

bool has_scheme(std::string_view url) {
  auto starts = [&](std::string_view scheme) {
    if (url.size() < scheme.size()) return false;
    for (std::size_t i = 0; i < scheme.size(); ++i) {
      char c = url[i];
      if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
      if (c != scheme[i]) return false;
    }
    return true;
  };
  return starts("http://") || starts("https://");
}

}  // namespace

bool set_up_query(QuerySetup& setup) {
  const Query& query = setup.transfer.query;
  if (!has_scheme(query.url)) return false;
  setup.handle = CurlHandle::make();
  if (!setup.handle) return false;
  CurlList& headers = setup.headers;
  CurlList& connect_to = setup.connect_to;
  const std::vector<std::string> connect_to_now = connect_to_entries();
  if (!headers.append_all(query_headers) || !connect_to.append_all(connect_to_now)) return false;
  // The link comes from a page: a name in it does not lead to a private address unless a connect-to entry
  // routes it there.
  setup.guard = std::make_unique<DialGuard>(RequestStart::page_link, connect_to_now, setup.proxied);
  const std::string address = curl_address(query.url);
  QueryTransfer& transfer = setup.transfer;
  CurlOptions options(setup.handle.get());
  options.set(CURLOPT_URL, address.c_str())
      .set(CURLOPT_PROTOCOLS_STR, "http,https")
      .set(CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_1_1))
      .set(CURLOPT_NOSIGNAL, 1L)
      .set(CURLOPT_HTTPGET, 1L)
      .set(CURLOPT_FOLLOWLOCATION, 0L)
      .set(CURLOPT_HTTPHEADER, headers.get())
      .set(CURLOPT_CONNECT_TO, connect_to.get())
      .set(CURLOPT_PROXY, "")
      .set(CURLOPT_CONNECTTIMEOUT_MS, connect_timeout_ms)
      .set(CURLOPT_LOW_SPEED_LIMIT, 1L)
      .set(CURLOPT_LOW_SPEED_TIME, receive_silence_s)
      .set(CURLOPT_TIMEOUT_MS, whole_query_ms)
      .set(CURLOPT_HEADERFUNCTION, on_header)
      .set(CURLOPT_HEADERDATA, &transfer)
      .set(CURLOPT_WRITEFUNCTION, on_body)
      .set(CURLOPT_WRITEDATA, &transfer);
  setup.guard->install(setup.handle.get(), options);
  return options.ok() && apply_trusted_certificates(setup.handle.get());
}

RedirectReply query_reply(const Query& query) {
  RedirectReply reply;
  const bool ended_well = query.result == CURLE_OK || (query.result == CURLE_WRITE_ERROR && query.stopped);
  // A Location is taken from a header block that arrived whole (curl itself takes one that a closed
  // connection cut short), a body only from an answer that did.
  if (!query.header_whole) return reply;
  reply.location = location_of(query.header_block);
  if (reply.location.empty() && ended_well) reply.body = decode_page_text(bytes_to_text(query.body));
  return reply;
}

std::string location_of(std::string_view header_block) { return header_value(header_block, "Location"); }

}  // namespace vd
