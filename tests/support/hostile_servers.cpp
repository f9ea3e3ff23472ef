#include "tests/support/hostile_servers.h"

#include <cstdio>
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

HttpReply body_cut_off(std::string body, std::size_t sent) {
  HttpReply reply = HttpReply::page(std::move(body));
  reply.cut_at = reply.wire_bytes().size() - reply.body.size() + sent;
  reply.close_after_cut = true;
  return reply;
}

HttpReply chunks_without_end(std::string body) {
  HttpReply reply;
  reply.raw = "HTTP/1.1 200 OK\r\nContent-Type: text/html\r\nTransfer-Encoding: chunked\r\n\r\n";
  constexpr std::size_t chunk = 4096;
  for (std::size_t at = 0; at < body.size(); at += chunk) {
    const std::string part = body.substr(at, chunk);
    char size[16];
    std::snprintf(size, sizeof size, "%zx", part.size());
    reply.raw += std::string(size) + "\r\n" + part + "\r\n";
  }
  reply.cut_at = reply.raw.size();  // everything but "0\r\n\r\n"
  reply.raw += "0\r\n\r\n";
  reply.close_after_cut = true;
  return reply;
}

HttpReply headers_cut_off(std::string location) {
  HttpReply reply;
  reply.raw = "HTTP/1.1 302 Found\r\nLocation: " + location + "\r\nContent-Length: 0\r\n";
  reply.close_after_cut = true;
  reply.cut_at = reply.raw.size();
  reply.raw += "\r\n";
  return reply;
}

}  // namespace vd::test
