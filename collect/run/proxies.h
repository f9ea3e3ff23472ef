// The proxies that the command line's lanes send their requests through (--proxy, --proxies).
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vd {

struct Proxy {
  std::string url;    // as curl takes it: SCHEME://[USER[:PASSWORD]@]HOST[:PORT]
  std::string shown;  // for messages: the same with its password written as ***
};

struct ProxyParse {
  Proxy proxy;
  std::string error;  // one line, UTF-8, saying what is wrong; empty when the text is a proxy
};

// A proxy URL: the scheme http, https, socks5 or socks5h (letter case aside), then "://", a user and
// password ending in "@" when given, a host name, an IPv4 address or an IPv6 address in brackets, a port
// from 1 to 65535 when given, and at most a "/" after it. Blanks around the text are dropped; no blank,
// control byte or byte beyond ASCII may stand in it.
ProxyParse parse_proxy(std::string_view text);

struct ProxyList {
  std::vector<Proxy> proxies;
  std::string error;  // one line, UTF-8; empty when every line was good
};

// The proxies of a file: one per line (LF or CR LF); blank lines and lines whose first non-blank byte is
// "#" are skipped, and so is the rest of a line from " #". A bad line is an error that names its number;
// so is a file that cannot be read or holds no proxy. path in the file system's encoding.
ProxyList read_proxies_file(const std::string& path);

// The proxies of --proxy in their order, then those of the file (when given).
ProxyList gather_proxies(const std::vector<std::string>& urls, const std::optional<std::string>& file);

}  // namespace vd
