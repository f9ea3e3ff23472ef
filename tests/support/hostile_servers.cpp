#include "tests/support/hostile_servers.h"

#include <utility>

namespace vd::test {

PrivateService::PrivateService() {
  const HttpReply page = HttpReply::page(
      "<html><ul id=\"m-result\" class=\"result\"><li class=\"res-list\"><h3 class=\"res-title\">"
      "<a href=\"http://intranet.example/secret\">secret</a></h3></li></ul><div id=\"page\"></div></html>");
  server_.otherwise([page](const HttpRequest&) { return page; });
}

std::string PrivateService::url_via(std::string_view host, std::string_view path) const {
  return "http://" + std::string(host) + ":" + std::to_string(server_.port()) + std::string(path);
}

RedirectingEngine::RedirectingEngine(std::string target, int status) {
  server_.otherwise([target = std::move(target), status](const HttpRequest&) {
    return HttpReply::redirect(target, status);
  });
}

std::string RedirectingEngine::connect_to(std::string_view host) const {
  return std::string(host) + ":80:127.0.0.1:" + std::to_string(server_.port());
}

}  // namespace vd::test
