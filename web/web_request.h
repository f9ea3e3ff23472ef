// HTTP requests on a worker thread with a time-out, while the calling thread keeps handling events.
#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "text/numbers.h"

namespace vd {

// A response body is cut here and the rest discarded.
inline constexpr std::size_t default_body_limit = std::size_t{64} << 20;

// How a transfer ended.
enum class TransferEnd {
  whole,       // the answer arrived to its end (or was cut on purpose at the body limit)
  broken,      // part of the answer arrived, then the transfer failed: what arrived is not all there was
  unanswered,  // no answer came to the request (refused, reset before any byte, not made at all, timed out)
};

// The optional parameters of web_request, in their order; each left as it is takes its default.
struct WebRequestOptions {
  int method = 0;                           // 1 selects POST, anything else GET
  std::string proxy;                        // used for URLs with the scheme http only; empty: direct
  std::string extra_headers;                // header lines, each ended by CR LF
  Bytes body;                               // POST body
  std::string cookies;                      // sent in a "Cookie: " line
  int timeout_seconds = 60;                 // the whole request
  std::string* response_headers = nullptr;  // receives the raw header block of the last response
  int conversion = 0;                       // 0 none, 1 UTF-8 to GBK, 2 Big5 to GBK simplified
  std::string* cookies_received = nullptr;  // receives "name=value;" for each cookie set
  bool allow_redirects = true;
  std::string* final_url = nullptr;  // receives the address of the last response (after redirects);
                                     // empty text when no response was had (no request, time-out)
  std::size_t body_limit = default_body_limit;  // bytes kept of the body; the rest is not read
  bool* body_cut = nullptr;                     // receives whether the body went past body_limit
  TransferEnd* transfer_end = nullptr;          // receives how the transfer ended
};

// The response body (converted as asked); empty when no request could be made; the GBK bytes of the
// time-out message when the time-out ran out. A transfer that failed half-way gives what arrived before
// the failure, and says so through transfer_end.
Bytes web_request(std::string_view url, const WebRequestOptions& options = {});

// GET with a 10-second time-out; the body up to its first zero byte, decoded to GBK when it declares
// UTF-8 (decode_mode 0), always (2) or never (other values).
std::string fetch_page(std::string_view url, std::string* page_text = nullptr, int decode_mode = 0,
                       std::string* final_url = nullptr);

// The time-out message, GBK.
const std::string& timeout_message();

// A result page to fetch: the address and the header lines (each ended by CR LF) that the engine table
// gives, a User-Agent line among them when the table names an agent. An Accept-Encoding line asks for
// compressed answers, which are undone before anyone sees the body.
struct PageRequest {
  std::string url;
  std::string extra_headers;
};

// A fetched result page, with what a caller needs to tell a good page from a bad one.
struct FetchedPage {
  std::string text;            // GBK: the body up to its first zero byte, decoded by its declared charset
  std::string body;            // the body's bytes as they arrived, zero bytes included
  std::string charset;         // what the Content-Type header, else the head's <meta>, declares; lower case
  std::string final_url;       // the address of the last response; empty when none was had
  bool timed_out = false;      // the 10-second time-out ran out (text is then the time-out message)
  bool cut = false;            // the body went past its limit; the rest was not read
  bool broken = false;         // the transfer failed after part of the answer had arrived: body is a part
  std::string foreign_coding;  // a Content-Encoding the request did not ask for (the body is then not text)
  // Keeps the body counted in the byte budget of the transfer loop that fetched the page while the page
  // (or a copy) lives; empty for the blocking calls. Let go of on the loop's thread.
  std::shared_ptr<const void> budget_hold;
};

// GET with a 10-second time-out and the request's header lines.
FetchedPage fetch_result_page(const PageRequest& request);

}  // namespace vd
