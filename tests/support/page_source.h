// Pages and redirect answers served from memory, for the tests and benchmarks that run the page step's
// stages or the run engine without the network: FakeTransport answers a run's transfers from one. Header
// only: it needs the web library's page types.
#pragma once

#include <string>
#include <string_view>

#include "web/redirect_query.h"
#include "web/web_request.h"

namespace vd::test {

class PageSource {
 public:
  virtual ~PageSource() = default;
  // The page text in GBK; final_url (when given) receives the last address after redirects, empty when
  // no response was had.
  virtual std::string fetch_page(std::string_view url, std::string* final_url) = 0;
  // A result page with the request's header lines. The default asks fetch_page, which knows no headers
  // and gives GBK text only: the page's bytes stay empty, and the page readers take the text for them.
  virtual FetchedPage fetch(const PageRequest& request) {
    FetchedPage page;
    page.text = fetch_page(request.url, &page.final_url);
    page.timed_out = page.text == timeout_message();
    return page;
  }
  // The Location of a redirect, empty when none was had.
  virtual std::string query_redirect_target(std::string_view url) = 0;
  // The Location and, without one, the body. The default knows the Location only.
  virtual RedirectReply query_redirect(std::string_view url) { return {query_redirect_target(url), {}}; }
};

}  // namespace vd::test
