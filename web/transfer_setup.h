// The easy-handle set-up of the web layer's two kinds of transfer, a request (a result page among them)
// and a redirect query, for the transfer loop that drives them over curl's multi interface.
//
// Not part of the web layer's public interface. A set-up owns its handle and everything the handle
// points at; it must stay where it is (the callbacks hold its address) until the transfer has ended.
#pragma once

#include <cstddef>
#include <memory>
#include <string>

#include "web/curl_handle.h"
#include "web/dial_guard.h"
#include "web/redirect_query.h"
#include "web/request_composition.h"
#include "web/web_request.h"

namespace vd {

// The body bytes that the page transfers of one transfer loop, and the pages they handed over, hold at
// once. Used on the loop's thread only.
struct BodyBudget {
  std::size_t limit = 0;
  std::size_t held = 0;
  std::size_t room() const { return limit > held ? limit - held : 0; }
};

// A request: written before the transfer, its results read after it has ended.
struct RequestRecord {
  // On the way in.
  std::string url;  // after the scheme prefix rule
  RequestMethod method = RequestMethod::get;
  std::string proxy;  // for an address with the scheme http only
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

// What the callbacks of a page request see.
struct RequestTransfer {
  RequestRecord& record;
};

struct RequestSetup {
  explicit RequestSetup(RequestRecord& record) : transfer{record} {}
  RequestTransfer transfer;
  CurlHandle handle;
  CurlList headers;
  CurlList connect_to;
  std::string host;  // of the request's address
  TransferRules rules;
  // Set before set_up_request by a caller that sends every connection through a proxy of its own, so
  // that the dial guard lets the proxy's address through.
  bool proxied = false;
  std::unique_ptr<DialGuard> guard;  // decides every connection the handle makes
};

// Sets the handle up for the record's request. False when the request cannot be made (a host that is
// not a host name, a port out of range, a client that cannot be set up): nothing is to be performed.
bool set_up_request(RequestSetup& setup);
// After the transfer ended with code: the record's final address, how the transfer ended and the
// cookies received.
void finish_request(RequestSetup& setup, CURLcode code);
// How a transfer of the record that ended with code ended.
TransferEnd transfer_end(const RequestRecord& record, CURLcode code);

// One redirect query: written before the transfer, read after it has ended.
struct Query {
  std::string url;
  bool keep_body = false;     // read the body of an answer without Location
  std::string header_block;   // of the last response read
  std::string body;           // raw bytes, at most redirect_body_limit
  int body_wanted = -1;       // decided at the first body bytes of a response: 1 yes, 0 no
  bool header_whole = false;  // the header block of the last response arrived to its blank line
  bool stopped = false;       // the body callback ended the transfer on purpose (body not wanted, limit)
  CURLcode result = CURLE_FAILED_INIT;  // how the transfer ended; unset while it was not performed
};

struct QueryTransfer {
  Query& query;
};

struct QuerySetup {
  explicit QuerySetup(Query& query) : transfer{query} {}
  QueryTransfer transfer;
  CurlHandle handle;
  CurlList headers;
  CurlList connect_to;
  bool proxied = false;  // as RequestSetup's
  std::unique_ptr<DialGuard> guard;
};

// Sets the handle up for the query. False when the query cannot be made (no http or https address, a
// client that cannot be set up).
bool set_up_query(QuerySetup& setup);
// The reply that an ended query gives.
RedirectReply query_reply(const Query& query);

// A fetched result page from what its transfer brought: the body's bytes and the raw header block of the
// last response, for the request that asked for it. A transfer that ran out of time gives
// timed_out_page(); one that was not answered an empty page (failed); one that broke off a page marked
// broken.
FetchedPage fetched_page(const PageRequest& request, Bytes body, std::string_view header_block,
                         std::string final_url, bool cut, TransferEnd end);
FetchedPage timed_out_page();

}  // namespace vd
