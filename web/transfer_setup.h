// The easy-handle set-up of the web layer's two kinds of transfer, a page request and a redirect query,
// shared by the callers that perform them one at a time on a worker thread (request_worker,
// query_redirect_replies) and the transfer loop that drives many over curl's multi interface.
//
// Not part of the web layer's public interface. A set-up owns its handle and everything the handle
// points at; it must stay where it is (the callbacks hold its address) until the transfer has ended.
#pragma once

#include <atomic>
#include <memory>
#include <string>

#include "web/curl_handle.h"
#include "web/dial_guard.h"
#include "web/redirect_query.h"
#include "web/request_composition.h"
#include "web/request_worker.h"
#include "web/web_request.h"

namespace vd {

// What the callbacks of a page request see.
struct RequestTransfer {
  RequestRecord& record;
  const std::atomic<bool>& cancelled;
};

struct RequestSetup {
  RequestSetup(RequestRecord& record, const std::atomic<bool>& cancelled) : transfer{record, cancelled} {}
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
  const std::atomic<bool>& cancelled;
};

struct QuerySetup {
  QuerySetup(Query& query, const std::atomic<bool>& cancelled) : transfer{query, cancelled} {}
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
