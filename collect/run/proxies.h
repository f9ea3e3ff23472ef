// The proxies that the command line's lanes send their requests through (--proxy, --proxies).
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "web/proxy_url.h"

namespace vd {

// One reading of a proxy URL (read_proxy_url): what is shown is what is dialled.
struct Proxy {
  ProxyRoute route;   // what the transfers are handed; an empty address: direct
  std::string shown;  // for messages: SCHEME://[USER[:***]@]HOST[:PORT]
};

struct ProxyParse {
  Proxy proxy;
  std::string error;  // one line, UTF-8, saying what is wrong; empty when the text is a proxy
};

// A proxy URL as read_proxy_url reads it with curl's own URL parser: the scheme http, https, socks5 or
// socks5h, a user and password when given (percent-escapes decoded as curl decodes them), a host, a port
// from 1 to 65535 when given, and nothing after them but one "/".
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
