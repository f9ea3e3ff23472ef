// The record that a page request hands to its worker thread, and the worker's routine.
#pragma once

#include <atomic>
#include <cstddef>
#include <string>

#include "text/numbers.h"
#include "web/web_request.h"

namespace vd {

// Written by the calling thread before the worker starts; the results are read by it only after the
// worker has ended. An abandoned worker keeps writing into its own record, which it co-owns.
// The body bytes that the page transfers of one transfer loop, and the pages they handed over, hold at
// once. Used on the loop's thread only.
struct BodyBudget {
  std::size_t limit = 0;
  std::size_t held = 0;
  std::size_t room() const { return limit > held ? limit - held : 0; }
};

struct RequestRecord {
  // On the way in.
  std::string url;  // after the scheme prefix rule
  bool post = false;
  std::string proxy;
  std::string extra_headers;
  Bytes body;
  std::string cookies;
  bool allow_redirects = true;
  std::size_t body_limit = 0;    // bytes kept of the response body; the rest is discarded
  BodyBudget* budget = nullptr;  // when set, the body is also cut where the budget has no room left
  std::size_t charged = 0;       // bytes of the body counted in the budget

  // On the way back.
  Bytes response_body;                        // all bytes received (up to body_limit), zero bytes included
  std::string cookies_received;               // "name=value;" for each cookie the response set
  std::string header_block;                   // the raw header block of the last response, status line first
  std::string final_url;                      // the address of the last response
  bool body_cut = false;                      // the body went past body_limit; the rest was not read
  TransferEnd end = TransferEnd::unanswered;  // how the transfer ended
};

// Carries the request out on the calling thread and fills the results. When the request cannot be made
// (a host that is not a host name, a port out of range, a client that cannot be set up) the results stay
// empty. Stops soon after `cancelled` becomes true.
void request_worker(RequestRecord& record, const std::atomic<bool>& cancelled);

}  // namespace vd
