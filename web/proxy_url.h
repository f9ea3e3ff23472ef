// A proxy URL as libcurl's own URL parser reads it, so that the proxy shown and checked is the proxy
// dialled: the transfer loop hands curl the pieces of this one reading, never the text again.
#pragma once

#include <string>
#include <string_view>

#include "system/result.h"

namespace vd {

// What a transfer is handed for its proxy. Empty address: no proxy.
struct ProxyRoute {
  std::string address;  // SCHEME://HOST[:PORT], as curl writes it back; no user, password or path
  bool has_user = false;
  std::string user;  // percent-escapes decoded, as curl decodes them
  bool has_password = false;
  std::string password;  // the same
};

struct ProxyUrlReading {
  ProxyRoute route;
  std::string shown;  // SCHEME://[USER[:***]@]HOST[:PORT]: the password never shows
};

// The scheme http, https, socks5 or socks5h (letter case aside), a user and password when given (a "#",
// "/", "@" or ":" in them written as a percent-escape), a host and a port from 1 to 65535 when given, and
// nothing after them but one "/". Blanks around the text are dropped; no blank, control byte or byte
// beyond ASCII may stand in it. Any other text is the error invalid, its message one line of UTF-8
// saying what is wrong, with an empty route.
Result<ProxyUrlReading> read_proxy_url(std::string_view text);

}  // namespace vd
