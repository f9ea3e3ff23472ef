#include "tests/support/forwarding_proxy.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "tests/support/server_stream.h"

namespace vd::test {

namespace {

// A client or server that stays silent this long is given up.
constexpr int kIdleMs = 10000;
constexpr std::size_t kMostHeadBytes = 64 * 1024;

[[noreturn]] void fail(const char* what) {
  std::fprintf(stderr, "ForwardingProxy: %s: %s\n", what, std::strerror(errno));
  std::abort();
}

sockaddr_in socket_address(const std::string& address, int port) {
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(static_cast<std::uint16_t>(port));
  if (::inet_pton(AF_INET, address.c_str(), &a.sin_addr) != 1) a.sin_addr.s_addr = htonl(INADDR_NONE);
  return a;
}

void set_nonblocking(int fd) { ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL, 0) | O_NONBLOCK); }

// Appends the next bytes that arrive; false when the peer closed, a read failed, it kept silent too long
// or the proxy stops.
bool read_some(int fd, int wake_fd, std::string& buffer) {
  if (wait_for(fd, POLLIN, wake_fd, kIdleMs) != Wait::ready) return false;
  char bytes[16384];
  ssize_t n;
  do {
    n = ::read(fd, bytes, sizeof bytes);
  } while (n < 0 && errno == EINTR);
  if (n <= 0) return false;
  buffer.append(bytes, static_cast<std::size_t>(n));
  return true;
}

bool read_to(int fd, int wake_fd, std::string& buffer, std::size_t size) {
  while (buffer.size() < size)
    if (!read_some(fd, wake_fd, buffer)) return false;
  return true;
}

bool write_all(int fd, int wake_fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
    if (n > 0) {
      bytes.remove_prefix(static_cast<std::size_t>(n));
      continue;
    }
    if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) return false;
    if (wait_for(fd, POLLOUT, wake_fd, kIdleMs) != Wait::ready) return false;
  }
  return true;
}

std::string base64(std::string_view bytes) {
  static constexpr char kDigits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  for (std::size_t i = 0; i < bytes.size(); i += 3) {
    std::uint32_t v = static_cast<unsigned char>(bytes[i]) << 16;
    if (i + 1 < bytes.size()) v |= static_cast<unsigned char>(bytes[i + 1]) << 8;
    if (i + 2 < bytes.size()) v |= static_cast<unsigned char>(bytes[i + 2]);
    out += kDigits[(v >> 18) & 63];
    out += kDigits[(v >> 12) & 63];
    out += i + 1 < bytes.size() ? kDigits[(v >> 6) & 63] : '=';
    out += i + 2 < bytes.size() ? kDigits[v & 63] : '=';
  }
  return out;
}

bool starts_with_name(std::string_view line, std::string_view name) {
  if (line.size() < name.size()) return false;
  for (std::size_t i = 0; i < name.size(); ++i) {
    char c = line[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
    if (c != name[i]) return false;
  }
  return true;
}

// HOST:PORT split; port 0 when there is none.
std::pair<std::string, int> host_and_port(std::string_view authority, int default_port) {
  const std::size_t colon = authority.rfind(':');
  if (colon == std::string_view::npos) return {std::string(authority), default_port};
  return {std::string(authority.substr(0, colon)),
          std::atoi(std::string(authority.substr(colon + 1)).c_str())};
}

constexpr std::string_view kBadGateway =
    "HTTP/1.1 502 Bad Gateway\r\nContent-Length: 11\r\nConnection: close\r\n\r\nbad gateway";
constexpr std::string_view kAuthenticationWanted =
    "HTTP/1.1 407 Proxy Authentication Required\r\nProxy-Authenticate: Basic realm=\"test\"\r\n"
    "Content-Length: 0\r\nConnection: close\r\n\r\n";

}  // namespace

ForwardingProxy::ForwardingProxy(ForwardingProxyOptions options) : options_(std::move(options)) {
  int pipe_fds[2];
  if (::pipe(pipe_fds) != 0) fail("pipe");
  wake_read_fd_ = pipe_fds[0];
  wake_write_fd_ = pipe_fds[1];
  listen_fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (listen_fd_ < 0) fail("socket");
  int one = 1;
  ::setsockopt(listen_fd_, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
  sockaddr_in address = socket_address(options_.address, 0);
  if (::bind(listen_fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) fail("bind");
  if (::listen(listen_fd_, 64) != 0) fail("listen");
  socklen_t length = sizeof address;
  if (::getsockname(listen_fd_, reinterpret_cast<sockaddr*>(&address), &length) != 0) fail("getsockname");
  port_ = ntohs(address.sin_port);
  set_nonblocking(listen_fd_);
  acceptor_ = std::thread([this] { accept_loop(); });
}

ForwardingProxy::~ForwardingProxy() {
  stopping_ = true;
  char byte = 1;
  while (::write(wake_write_fd_, &byte, 1) < 0 && errno == EINTR) {
  }
  acceptor_.join();
  std::map<std::uint64_t, std::thread> workers;
  {
    std::lock_guard lock(mutex_);
    workers.swap(workers_);
  }
  for (auto& [number, worker] : workers) worker.join();
  ::close(listen_fd_);
  ::close(wake_read_fd_);
  ::close(wake_write_fd_);
}

std::string ForwardingProxy::url(const std::string& scheme, const std::string& user_and_password) const {
  return scheme + "://" + (user_and_password.empty() ? "" : user_and_password + "@") + options_.address +
         ":" + std::to_string(port_);
}

std::vector<ProxiedRequest> ForwardingProxy::requests() const {
  std::lock_guard lock(mutex_);
  return requests_;
}

std::size_t ForwardingProxy::request_count() const {
  std::lock_guard lock(mutex_);
  return requests_.size();
}

void ForwardingProxy::record(ProxiedRequest request) {
  std::lock_guard lock(mutex_);
  requests_.push_back(std::move(request));
}

void ForwardingProxy::accept_loop() {
  for (;;) {
    const Wait w = wait_for(listen_fd_, POLLIN, wake_read_fd_, -1);
    if (w == Wait::stopping || w == Wait::failed) return;
    const int fd = ::accept4(listen_fd_, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
    if (fd < 0) continue;
    std::vector<std::thread> ended;
    std::lock_guard lock(mutex_);
    for (std::uint64_t number : finished_) {
      auto worker = workers_.find(number);
      if (worker == workers_.end()) continue;
      ended.push_back(std::move(worker->second));
      workers_.erase(worker);
    }
    finished_.clear();
    for (std::thread& worker : ended) worker.join();
    const std::uint64_t number = next_worker_++;
    workers_.emplace(number, std::thread([this, fd, number] {
                       serve(fd);
                       ::close(fd);
                       std::lock_guard done(mutex_);
                       finished_.push_back(number);
                     }));
  }
}

void ForwardingProxy::serve(int client) {
  std::string buffer;
  if (!read_some(client, wake_read_fd_, buffer)) return;
  if (buffer[0] == 0x05)
    serve_socks5(client, std::move(buffer));
  else
    serve_http(client, std::move(buffer));
}

int ForwardingProxy::dial(const std::string& host, int port) const {
  in_addr numeric{};
  std::string address = host;
  if (::inet_pton(AF_INET, host.c_str(), &numeric) != 1) {
    if (options_.upstream.empty()) return -1;
    const auto [upstream_host, upstream_port] = host_and_port(options_.upstream, 80);
    address = upstream_host;
    port = upstream_port;
  }
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (fd < 0) return -1;
  sockaddr_in own = socket_address(options_.address, 0);
  sockaddr_in target = socket_address(address, port);
  if (::bind(fd, reinterpret_cast<sockaddr*>(&own), sizeof own) != 0) {
    ::close(fd);
    return -1;
  }
  if (::connect(fd, reinterpret_cast<sockaddr*>(&target), sizeof target) != 0 && errno != EINPROGRESS) {
    ::close(fd);
    return -1;
  }
  int error = 0;
  socklen_t size = sizeof error;
  if (wait_for(fd, POLLOUT, wake_read_fd_, kIdleMs) != Wait::ready ||
      ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &size) != 0 || error != 0) {
    ::close(fd);
    return -1;
  }
  return fd;
}

void ForwardingProxy::relay(int a, int b) const {
  for (;;) {
    pollfd fds[3] = {{a, POLLIN, 0}, {b, POLLIN, 0}, {wake_read_fd_, POLLIN, 0}};
    const int n = ::poll(fds, 3, kIdleMs);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0 || fds[2].revents != 0) return;
    for (int i = 0; i < 2; ++i) {
      if (fds[i].revents == 0) continue;
      char bytes[16384];
      const ssize_t got = ::read(fds[i].fd, bytes, sizeof bytes);
      if (got <= 0) return;
      if (!write_all(fds[1 - i].fd, wake_read_fd_, std::string_view(bytes, static_cast<std::size_t>(got))))
        return;
    }
  }
}

void ForwardingProxy::serve_http(int client, std::string buffer) {
  std::size_t blank;
  while ((blank = buffer.find("\r\n\r\n")) == std::string::npos) {
    if (buffer.size() > kMostHeadBytes || !read_some(client, wake_read_fd_, buffer)) return;
  }
  const std::string head = buffer.substr(0, blank + 2);
  std::string rest = buffer.substr(blank + 4);
  const std::size_t line_end = head.find("\r\n");
  const std::string line = head.substr(0, line_end);
  const std::size_t space1 = line.find(' ');
  const std::size_t space2 = line.find(' ', space1 + 1);
  if (space1 == std::string::npos || space2 == std::string::npos) return;
  const std::string method = line.substr(0, space1);
  const std::string target = line.substr(space1 + 1, space2 - space1 - 1);
  const std::string version = line.substr(space2 + 1);

  ProxiedRequest request{method == "CONNECT" ? "connect" : "http", target, {}, false};
  std::string forwarded_headers;
  std::size_t body_length = 0;
  for (std::size_t at = line_end + 2; at < head.size();) {
    const std::size_t end = head.find("\r\n", at);
    const std::string header = head.substr(at, end - at);
    at = end + 2;
    if (starts_with_name(header, "proxy-authorization:")) {
      request.authorization = header.substr(header.find(':') + 1);
      while (!request.authorization.empty() && request.authorization.front() == ' ')
        request.authorization.erase(0, 1);
      continue;
    }
    if (starts_with_name(header, "proxy-connection:") || starts_with_name(header, "connection:")) continue;
    if (starts_with_name(header, "content-length:"))
      body_length = std::strtoull(header.substr(header.find(':') + 1).c_str(), nullptr, 10);
    forwarded_headers += header + "\r\n";
  }
  if (options_.credentials && request.authorization != "Basic " + base64(options_.credentials->first + ":" +
                                                                         options_.credentials->second)) {
    record(std::move(request));
    write_all(client, wake_read_fd_, kAuthenticationWanted);
    return;
  }

  if (method == "CONNECT") {
    const auto [host, port] = host_and_port(target, 443);
    const int server = dial(host, port);
    request.carried = server >= 0;
    record(request);
    if (server < 0) {
      write_all(client, wake_read_fd_, kBadGateway);
      return;
    }
    if (write_all(client, wake_read_fd_, "HTTP/1.1 200 Connection established\r\n\r\n") &&
        write_all(server, wake_read_fd_, rest))
      relay(client, server);
    ::close(server);
    return;
  }

  if (!target.starts_with("http://")) {
    record(std::move(request));
    write_all(client, wake_read_fd_,
              "HTTP/1.1 400 Bad Request\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
    return;
  }
  const std::string after_scheme = target.substr(7);
  const std::size_t slash = after_scheme.find('/');
  const std::string authority = after_scheme.substr(0, slash);
  const std::string path = slash == std::string::npos ? "/" : after_scheme.substr(slash);
  const auto [host, port] = host_and_port(authority, 80);
  if (!read_to(client, wake_read_fd_, rest, body_length)) return;
  const int server = dial(host, port);
  request.carried = server >= 0;
  record(request);
  if (server < 0) {
    write_all(client, wake_read_fd_, kBadGateway);
    return;
  }
  const std::string forwarded =
      method + " " + path + " " + version + "\r\n" + forwarded_headers + "Connection: close\r\n\r\n" + rest;
  if (write_all(server, wake_read_fd_, forwarded)) relay(client, server);
  ::close(server);
}

void ForwardingProxy::serve_socks5(int client, std::string buffer) {
  if (!read_to(client, wake_read_fd_, buffer, 2)) return;
  const std::size_t method_count = static_cast<unsigned char>(buffer[1]);
  if (!read_to(client, wake_read_fd_, buffer, 2 + method_count)) return;
  const std::string methods = buffer.substr(2, method_count);
  buffer.erase(0, 2 + method_count);
  const char wanted = options_.credentials ? '\x02' : '\x00';
  ProxiedRequest request{"socks5", {}, {}, false};
  if (methods.find(wanted) == std::string::npos) {
    record(std::move(request));
    write_all(client, wake_read_fd_, std::string("\x05\xff", 2));
    return;
  }
  if (!write_all(client, wake_read_fd_, std::string("\x05", 1) + wanted)) return;
  if (options_.credentials) {
    // VER ULEN UNAME PLEN PASSWD
    if (!read_to(client, wake_read_fd_, buffer, 2)) return;
    const std::size_t user_length = static_cast<unsigned char>(buffer[1]);
    if (!read_to(client, wake_read_fd_, buffer, 3 + user_length)) return;
    const std::size_t password_length = static_cast<unsigned char>(buffer[2 + user_length]);
    if (!read_to(client, wake_read_fd_, buffer, 3 + user_length + password_length)) return;
    const std::string user = buffer.substr(2, user_length);
    const std::string password = buffer.substr(3 + user_length, password_length);
    buffer.erase(0, 3 + user_length + password_length);
    request.authorization = user + ":" + password;
    const bool good = user == options_.credentials->first && password == options_.credentials->second;
    if (!write_all(client, wake_read_fd_, std::string("\x01", 1) + (good ? '\x00' : '\x01')) || !good) {
      record(std::move(request));
      return;
    }
  }
  // VER CMD RSV ATYP ADDR PORT
  if (!read_to(client, wake_read_fd_, buffer, 5)) return;
  const char type = buffer[3];
  std::size_t address_end = 0;
  std::string host;
  if (type == '\x01') {
    address_end = 8;
    if (!read_to(client, wake_read_fd_, buffer, address_end + 2)) return;
    char text[INET_ADDRSTRLEN];
    ::inet_ntop(AF_INET, buffer.data() + 4, text, sizeof text);
    host = text;
  } else if (type == '\x03') {
    address_end = 5 + static_cast<unsigned char>(buffer[4]);
    if (!read_to(client, wake_read_fd_, buffer, address_end + 2)) return;
    host = buffer.substr(5, address_end - 5);
  }
  const std::string refused("\x05\x05\x00\x01\x00\x00\x00\x00\x00\x00", 10);
  if (buffer[1] != '\x01' || host.empty()) {
    record(std::move(request));
    write_all(client, wake_read_fd_, refused);
    return;
  }
  const int port = (static_cast<unsigned char>(buffer[address_end]) << 8) |
                   static_cast<unsigned char>(buffer[address_end + 1]);
  request.target = host + ":" + std::to_string(port);
  const int server = dial(host, port);
  request.carried = server >= 0;
  record(request);
  if (server < 0) {
    write_all(client, wake_read_fd_, refused);
    return;
  }
  if (write_all(client, wake_read_fd_, std::string("\x05\x00\x00\x01\x00\x00\x00\x00\x00\x00", 10)) &&
      write_all(server, wake_read_fd_, buffer.substr(address_end + 2)))
    relay(client, server);
  ::close(server);
}

}  // namespace vd::test
