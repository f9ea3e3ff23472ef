// The proxies that the command line's lanes send their requests through (--proxy, --proxies).
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "system/result.h"
#include "web/proxy_url.h"

namespace vd {

// One reading of a proxy URL (read_proxy_url): what is shown is what is dialled.
struct Proxy {
  ProxyRoute route;   // what the transfers are handed; an empty address: direct
  std::string shown;  // for messages: SCHEME://[USER[:***]@]HOST[:PORT]
};

// A proxy URL as read_proxy_url reads it with curl's own URL parser: the scheme http, https, socks5 or
// socks5h, a user and password when given (percent-escapes decoded as curl decodes them), a host, a port
// from 1 to 65535 when given, and nothing after them but one "/". An error (invalid) says in one line of
// UTF-8 what is wrong.
Result<Proxy> parse_proxy(std::string_view text);

// The proxies of a file: one per line (LF or CR LF); blank lines and lines whose first non-blank byte is
// "#" are skipped, and so is the rest of a line from " #". A bad line is an error (invalid) that names its
// number; so is a file that holds no proxy, and a file that cannot be read is one too (its code says why).
// path in the file system's encoding; messages one line, UTF-8; no proxies with an error.
Result<std::vector<Proxy>> read_proxies_file(const std::string& path);

// The proxies of --proxy in their order, then those of the file (when given); the first error of either.
Result<std::vector<Proxy>> gather_proxies(const std::vector<std::string>& urls,
                                          const std::optional<std::string>& file);

// The proxy variables of the environment, read as curl reads them, for the transfers that have no proxy
// of their own:
//   - a URL's scheme names its variable: http_proxy for http (only in lower case: a CGI program gets
//     HTTP_PROXY from a client's "Proxy:" header line), https_proxy or else HTTPS_PROXY for https; when it
//     is not set, all_proxy, else ALL_PROXY;
//   - no_proxy, else NO_PROXY, lists hosts reached directly, separated by commas or blanks: "*" alone is
//     every host; a name matches itself and the names ending in "." and it (a leading "." is dropped);
//     an IPv4 or IPv6 address matches itself, or every address of its network with "/BITS";
//   - a variable set to the empty text counts as not set; a value without "://" is an http proxy.
class EnvironmentProxies {
 public:
  using Lookup = std::function<const char*(const char* name)>;

  // The variables through lookup (getenv by default). An error (invalid) names the first variable whose
  // value is no proxy URL (parse_proxy's rule), one line, UTF-8; the value then holds the others.
  static Result<EnvironmentProxies> read(const Lookup& lookup = {});

  // No variable names a proxy.
  bool empty() const { return http_.empty() && https_.empty() && all_.empty(); }
  // The proxy URL for a transfer to url; empty: direct.
  std::string proxy_for(std::string_view url) const;

 private:
  std::string http_, https_, all_;  // as curl takes them: a scheme always before "://"
  std::string no_proxy_;
};

// Whether a host (a name, an IPv4 address, or an IPv6 address with or without brackets) is one a
// no_proxy list names (see EnvironmentProxies).
bool no_proxy_matches(std::string_view list, std::string_view host);

}  // namespace vd
