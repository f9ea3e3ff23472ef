#include "web/dial_guard.h"

#include <sys/socket.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "web/connect_to.h"

namespace vd {

namespace {

struct UrlPartFree {
  void operator()(char* part) const { curl_free(part); }
};
struct UrlFree {
  void operator()(CURLU* url) const { curl_url_cleanup(url); }
};

// Host and port of the address the transfer is at now (after any redirect followed); empty host when it
// cannot be told.
struct HostAndPort {
  std::string host;
  long port = 0;
};

HostAndPort current_host(CURL* handle) {
  char* effective = nullptr;
  if (curl_easy_getinfo(handle, CURLINFO_EFFECTIVE_URL, &effective) != CURLE_OK || effective == nullptr)
    return {};
  const std::unique_ptr<CURLU, UrlFree> url(curl_url());
  if (!url || curl_url_set(url.get(), CURLUPART_URL, effective, CURLU_NON_SUPPORT_SCHEME) != CURLUE_OK)
    return {};
  char* host = nullptr;
  char* port = nullptr;
  if (curl_url_get(url.get(), CURLUPART_HOST, &host, 0) != CURLUE_OK) return {};
  const std::unique_ptr<char, UrlPartFree> host_owner(host);
  if (curl_url_get(url.get(), CURLUPART_PORT, &port, CURLU_DEFAULT_PORT) != CURLUE_OK) return {};
  const std::unique_ptr<char, UrlPartFree> port_owner(port);
  return {host, std::strtol(port, nullptr, 10)};
}

}  // namespace

void DialGuard::install(CURL* handle, CurlOptions& options) {
  handle_ = handle;
  options.set(CURLOPT_OPENSOCKETFUNCTION, &DialGuard::open_socket).set(CURLOPT_OPENSOCKETDATA, this);
}

Dial DialGuard::facts_of(const curl_sockaddr& address) const {
  Dial dial;
  long redirects = 0;
  dial.redirected =
      curl_easy_getinfo(handle_, CURLINFO_REDIRECT_COUNT, &redirects) != CURLE_OK || redirects > 0;
  dial.private_address = is_private_address(&address.addr, address.addrlen);
  const HostAndPort at = current_host(handle_);
  dial.routed_by_user = proxied_ || (!at.host.empty() && connect_to_routes(connect_to_, at.host, at.port));
  dial.written_address = !at.host.empty() && is_numeric_address(at.host);
  return dial;
}

curl_socket_t DialGuard::open_socket(void* guard, curlsocktype purpose, curl_sockaddr* address) {
  auto& self = *static_cast<DialGuard*>(guard);
  if (purpose == CURLSOCKTYPE_IPCXN) {
    const DialVerdict verdict = judge_dial(self.start_, self.began_private_, self.facts_of(*address));
    self.began_private_ = verdict.began_private;
    if (!verdict.allowed) {
      ++self.refused_;
      return CURL_SOCKET_BAD;
    }
  }
  return ::socket(address->family, address->socktype | SOCK_CLOEXEC, address->protocol);
}

}  // namespace vd
