// What a request asks for and what it brings back: a request of any kind, and a result page. The
// transfers themselves run on a transfer loop (transfer_loop.h).
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

#include "text/numbers.h"
#include "web/page_decoding.h"

namespace vd {

// A response body is cut here and the rest discarded.
inline constexpr std::size_t default_body_limit = std::size_t{64} << 20;

// How a transfer ended.
enum class TransferEnd {
  whole,       // the answer arrived to its end (or was cut on purpose at the body limit)
  broken,      // part of the answer arrived, then the transfer failed: what arrived is not all there was
  unanswered,  // no answer came to the request (refused, reset before any byte, not made at all, timed out)
};

// How a request is sent.
enum class RequestMethod { get, post };

// A request of any kind (TransferLoop::request); each field left as it is takes its default.
struct WebRequestOptions {
  RequestMethod method = RequestMethod::get;
  std::string proxy;          // used for URLs with the scheme http only; empty: direct
  std::string extra_headers;  // header lines, each ended by CR LF
  Bytes body;                 // POST body
  std::string cookies;        // sent in a "Cookie: " line
  int timeout_seconds = 60;   // the whole request; 0 or less: it times out at once
  TextConversion conversion = TextConversion::none;
  bool allow_redirects = true;
  std::size_t body_limit = default_body_limit;  // bytes kept of the body; the rest is not read
};

// What a request brought. Every field is empty (end unanswered) when no request could be made, and when
// the time-out ran out but for body, which then holds the GBK bytes of the time-out message.
struct WebResponse {
  Bytes body;                    // converted as asked; what arrived before a failure when end is broken
  std::string headers;           // the raw header block of the last response
  std::string cookies_received;  // "name=value;" for each cookie set
  std::string final_url;         // the address of the last response (after redirects)
  bool body_cut = false;         // the body went past body_limit
  bool timed_out = false;
  TransferEnd end = TransferEnd::unanswered;
};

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
  // (or a copy) lives. Let go of on the loop's thread.
  std::shared_ptr<const void> budget_hold;
};

}  // namespace vd
