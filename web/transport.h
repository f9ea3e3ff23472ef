// What a run engine needs from the network: result pages and redirect queries, each through a proxy of
// its own, answered later from an event loop, and that loop for the engine's own timers.
//
// TransferLoop is the transport over curl; tests use one that answers from memory.
#pragma once

#include <functional>
#include <string_view>

#include "system/reactor.h"
#include "web/redirect_query.h"
#include "web/web_request.h"

namespace vd {

class Transport {
 public:
  using PageDone = std::function<void(FetchedPage&& page)>;
  using ReplyDone = std::function<void(RedirectReply&& reply)>;

  virtual ~Transport() = default;

  // A result page, as fetch_result_page would fetch it; proxy: a proxy URL as curl takes it, empty:
  // direct. done runs exactly once, from the loop, never from this call: with the page, with an empty page
  // (failed) when it could not be had, or with timed_out_page's form when its time ran out.
  virtual void fetch_page(const PageRequest& request, std::string_view proxy, PageDone done) = 0;
  // A redirect query, as query_redirect_reply would ask it; done runs exactly once, from the loop, with
  // an empty reply when no answer was had.
  virtual void query_redirect(std::string_view url, std::string_view proxy, ReplyDone done) = 0;
  // The loop the answers come from; the engine sets its timers on it.
  virtual Reactor& reactor() = 0;
};

}  // namespace vd
