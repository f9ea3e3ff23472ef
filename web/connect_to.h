// The process-wide connect-to table: requests for HOST:PORT dial ADDR:PORT instead. Every page request
// and redirect query honours it; URLs, Host and Referer lines keep the real host. Thread-safe.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace vd {

// entry is "HOST:PORT:ADDR:PORT" (curl's CURLOPT_CONNECT_TO form). False for a malformed entry.
bool add_connect_to(std::string_view entry);
void clear_connect_to();
std::vector<std::string> connect_to_entries();

// Whether the first of the entries that applies to host and port (as curl picks it: an empty HOST or PORT
// in an entry applies to any) names an address to dial: the user, not the network, chose where a
// request for that host and port goes. Host names compare without regard to letter case; an IPv6 host
// may be given with its brackets.
bool connect_to_routes(const std::vector<std::string>& entries, std::string_view host, long port);

}  // namespace vd
