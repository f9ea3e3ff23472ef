// A small forwarding proxy for tests, listening on an address of its own (127.0.0.2, 127.0.0.3, ...) and
// dialling onward from that same address, so that the server behind it sees the proxy's address as its
// client: several proxies in front of one test engine look like several clients to it.
//
//   vd::test::ForwardingProxy proxy({.address = "127.0.0.2", .upstream = engine.server().authority()});
//   ... verodero-cli --proxy proxy.url() ...
//
// It speaks:
//   - HTTP with a target in absolute form ("GET http://www.baidu.com/s?wd=x HTTP/1.1"): the request goes
//     on in origin form with "Connection: close", its proxy header lines dropped, and the answer comes
//     back; one request per client connection (the proxy closes it after the answer);
//   - HTTP CONNECT host:port: a tunnel (https through the proxy);
//   - SOCKS5 (RFC 1928), CONNECT by IPv4 address or host name, without authentication or with a user and
//     password (RFC 1929).
// Host names all lead to `upstream`, as a hosts table of the proxy's would send them; IPv4 addresses are
// dialled as they are. With credentials set, a client that does not give them is turned away (HTTP: 407;
// SOCKS5: no acceptable method or a failed login).
//
// Threads: the proxy accepts on a thread of its own and serves each connection on another. Every member
// function may be called from any thread. Every wait watches the stop signal, so the destructor returns
// promptly whatever a client or the server does; connections still open are closed.
#pragma once

#include <atomic>
#include <cstddef>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace vd::test {

struct ForwardingProxyOptions {
  std::string address = "127.0.0.2";  // to listen on and to dial from
  std::string upstream;               // "ADDR:PORT" that host names lead to; empty: names are refused
  std::optional<std::pair<std::string, std::string>> credentials = std::nullopt;  // user, password
};

// What a client asked the proxy for.
struct ProxiedRequest {
  std::string kind;           // "http", "connect" or "socks5"
  std::string target;         // the absolute URL, or host:port
  std::string authorization;  // the Proxy-Authorization value (HTTP), or "user:password" (SOCKS5)
  bool carried = false;       // the proxy reached the target
};

class ForwardingProxy {
 public:
  // Listens on a free port of options.address. Aborts the test program when it cannot.
  explicit ForwardingProxy(ForwardingProxyOptions options);
  ~ForwardingProxy();
  ForwardingProxy(const ForwardingProxy&) = delete;
  ForwardingProxy& operator=(const ForwardingProxy&) = delete;

  int port() const { return port_; }
  // "SCHEME://ADDRESS:PORT", with "USER:PASSWORD@" when given.
  std::string url(const std::string& scheme = "http", const std::string& user_and_password = {}) const;
  std::vector<ProxiedRequest> requests() const;
  std::size_t request_count() const;

 private:
  void accept_loop();
  void serve(int client);
  void serve_http(int client, std::string buffer);
  void serve_socks5(int client, std::string buffer);
  // A connection from the proxy's own address to host (a name leads to upstream) and port; -1 on failure.
  int dial(const std::string& host, int port) const;
  // Copies bytes both ways until one side closes or the proxy stops.
  void relay(int a, int b) const;
  void record(ProxiedRequest request);

  ForwardingProxyOptions options_;
  int listen_fd_ = -1;
  int wake_read_fd_ = -1;
  int wake_write_fd_ = -1;
  int port_ = 0;
  std::atomic<bool> stopping_{false};

  mutable std::mutex mutex_;
  std::vector<ProxiedRequest> requests_;
  std::map<std::uint64_t, std::thread> workers_;
  std::vector<std::uint64_t> finished_;
  std::uint64_t next_worker_ = 0;
  std::thread acceptor_;
};

}  // namespace vd::test
