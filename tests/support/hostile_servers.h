// Servers for the tests of hostile engines, on 127.0.0.1 like every test server: an engine that sends
// every request elsewhere with a redirect, and a service on the user's own machine that no engine may
// steer the program to.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "tests/support/http_server.h"

namespace vd::test {

// A service on the user's own machine: it answers every request with a page of 360 Search results (so a
// run that reached it would write lines) and counts the requests that reached it.
class PrivateService {
 public:
  PrivateService();
  HttpServer& server() { return server_; }
  std::size_t reached() const { return server_.request_count(); }
  // "http://127.0.0.1:PORT" + path, and the same with the host written as name or otherwise.
  std::string url(std::string_view path = "/") const { return server_.url(path); }
  std::string url_via(std::string_view host, std::string_view path = "/") const;

 private:
  HttpServer server_;
};

// An engine turned hostile: every request, whatever its path, is answered with a redirect to target.
class RedirectingEngine {
 public:
  explicit RedirectingEngine(std::string target, int status = 302);
  HttpServer& server() { return server_; }
  // "HOST:80:127.0.0.1:PORT", for the connect-to table.
  std::string connect_to(std::string_view host) const;

 private:
  HttpServer server_;
};

// Answers that break off, each ending with the connection closed:
// - the body announced by its Content-Length, of which only the first `sent` bytes go out;
HttpReply body_cut_off(std::string body, std::size_t sent);
// - a chunked body whose chunks all go out but the last, empty one that would end it;
HttpReply chunks_without_end(std::string body);
// - a header block that stops after its Location line, before the blank line that would end it.
HttpReply headers_cut_off(std::string location);

}  // namespace vd::test
