// Which connections a request may make: the rule that keeps a page or a link on a public engine from
// steering the program to the user's own machine or network (loopback, link-local and private
// addresses), while a request that began at such an address, and one the user routed there, still work.
//
// The rule is a pure function over the facts of one connection; the transfers gather the facts where curl
// opens each socket (dial_guard.h).
#pragma once

#include <cstddef>
#include <string_view>

struct sockaddr;

namespace vd {

// Where a request's own address came from.
enum class RequestStart {
  // A page request: the engine's address from the profiles (the user's table). It began wherever that
  // address leads, a private one included (an engine on the user's own network).
  user_address,
  // A redirect query: a link found in a page. A name in it may resolve to anything, so only an address
  // written out in the link counts as where the request began.
  page_link,
};

// What is known about one connection a transfer is about to make.
struct Dial {
  bool redirected = false;       // a redirect has been followed since the request began
  bool private_address = false;  // the address to dial is loopback, link-local or private
  bool routed_by_user = false;   // a connect-to entry gives this address for the URL's host and port, or
                                 // the address is the proxy's
  bool written_address = false;  // the URL names the address itself (an IP literal), not a host name
};

struct DialVerdict {
  bool allowed = false;
  bool began_private = false;  // carried to the transfer's next connection
};

// A public address is always dialled, and so is one the user routed to. The connections of the request's
// own address are dialled as its start allows, and mark the request as begun at a private address when
// theirs is one. After a redirect, a private address is dialled only when the request began at one.
DialVerdict judge_dial(RequestStart start, bool began_private, const Dial& dial);

// Loopback, link-local, private, shared (100.64/10) and "this network" (0/8) IPv4 addresses, and the IPv6
// loopback, unspecified, link-local, site-local and unique-local ones, with IPv4 addresses mapped into IPv6
// judged as IPv4. False for any other family, or for a length too short for the family's address.
bool is_private_address(const sockaddr* address, std::size_t length);
// The same for a numeric address ("10.1.2.3", "::1", "[fe80::1]"); false for text that is none.
bool is_private_address(std::string_view numeric);
// Whether the text is a numeric IPv4 or IPv6 address (IPv6 with or without brackets).
bool is_numeric_address(std::string_view text);

}  // namespace vd
