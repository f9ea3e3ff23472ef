// One answer at a time from the network for tests and benchmarks: each call makes a transfer loop on a
// private PollReactor, starts its transfer and turns the loop until the answer has come (no threads, no
// other events). Header only: it needs the web library.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "web/page_charset.h"
#include "web/page_decoding.h"
#include "web/transfer_loop.h"

namespace vd::test {

// Turns the loop until the answer is there; the loop's own time-outs end every transfer.
template <typename Answer>
Answer wait_for_answer(TransferLoop& loop, std::optional<Answer>& answer) {
  while (!answer) loop.run_for(std::chrono::seconds(1));
  return std::move(*answer);
}

// TransferLoop::fetch_page.
inline FetchedPage fetch_result_page(const PageRequest& request, const ProxyRoute& proxy = {}) {
  TransferLoop loop;
  std::optional<FetchedPage> page;
  loop.fetch_page(request, proxy, [&](FetchedPage&& got) { page = std::move(got); });
  return wait_for_answer(loop, page);
}

// TransferLoop::query_redirect.
inline RedirectReply query_redirect_reply(std::string_view url, const ProxyRoute& proxy = {}) {
  TransferLoop loop;
  std::optional<RedirectReply> reply;
  loop.query_redirect(url, proxy, [&](RedirectReply&& got) { reply = std::move(got); });
  return wait_for_answer(loop, reply);
}

// The Location alone.
inline std::string query_redirect_target(std::string_view url) { return query_redirect_reply(url).location; }

// TransferLoop::request.
inline WebResponse web_request(std::string_view url, const WebRequestOptions& options = {}) {
  TransferLoop loop;
  std::optional<WebResponse> response;
  loop.request(url, options, [&](WebResponse&& got) { response = std::move(got); });
  return wait_for_answer(loop, response);
}

// A GET with a 10-second time-out, its body up to its first zero byte as text, decoded as asked (by
// default: from UTF-8 when it declares UTF-8). final_url, when given, receives the address of the last
// response.
inline std::string fetch_page(std::string_view url,
                              PageTextDecoding decoding = PageTextDecoding::by_declaration,
                              std::string* final_url = nullptr) {
  WebRequestOptions options;
  options.timeout_seconds = 10;
  WebResponse response = web_request(url, options);
  if (final_url != nullptr) *final_url = response.final_url;
  const std::string text = bytes_to_text(response.body);
  if (response.timed_out) return text;
  return decoding == PageTextDecoding::by_declaration
             ? decode_page_body(text, header_value(response.headers, "Content-Type"))
             : decode_page_text(text, decoding);
}

}  // namespace vd::test
