// What a run engine needs from the network: result pages and redirect queries, each through a proxy of
// its own, answered later from an event loop, and that loop for the engine's own timers.
//
// TransferLoop is the one transport over curl, for both front ends; tests use one that answers from
// memory.
#pragma once

#include <functional>
#include <string_view>

#include "system/reactor.h"
#include "web/proxy_url.h"
#include "web/redirect_query.h"
#include "web/web_request.h"

namespace vd {

class Transport {
 public:
  using PageDone = std::function<void(FetchedPage&& page)>;
  using ReplyDone = std::function<void(RedirectReply&& reply)>;

  virtual ~Transport() = default;

  // A result page (TransferLoop::fetch_page); proxy: the pieces of a proxy URL as read_proxy_url read
  // it, an empty address: direct. done runs exactly once, from the loop, never from this
  // call: with the page, with an empty page (failed) when it could not be had, or with timed_out_page's form
  // when its time ran out.
  virtual void fetch_page(const PageRequest& request, const ProxyRoute& proxy, PageDone done) = 0;
  // A redirect query (redirect_query.h); done runs exactly once, from the loop, with an empty reply when
  // no answer was had.
  virtual void query_redirect(std::string_view url, const ProxyRoute& proxy, ReplyDone done) = 0;
  // The loop the answers come from; the engine sets its timers on it.
  virtual Reactor& reactor() = 0;
};

}  // namespace vd
