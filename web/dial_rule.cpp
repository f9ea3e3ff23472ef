#include "web/dial_rule.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <cstdint>
#include <cstring>
#include <string>

namespace vd {

namespace {

// Address in host order.
bool is_private_ipv4(std::uint32_t a) {
  const auto in = [a](std::uint32_t network, int bits) {
    const std::uint32_t mask = bits == 0 ? 0 : ~std::uint32_t{0} << (32 - bits);
    return (a & mask) == network;
  };
  return in(0x00000000, 8)       // "this network", 0.0.0.0 reaching the local machine
         || in(0x0A000000, 8)    // 10/8
         || in(0x64400000, 10)   // 100.64/10, shared (carrier-grade NAT)
         || in(0x7F000000, 8)    // 127/8 loopback
         || in(0xA9FE0000, 16)   // 169.254/16 link-local
         || in(0xAC100000, 12)   // 172.16/12
         || in(0xC0A80000, 16);  // 192.168/16
}

std::uint32_t ipv4_of(const unsigned char* bytes) {
  return (std::uint32_t{bytes[0]} << 24) | (std::uint32_t{bytes[1]} << 16) | (std::uint32_t{bytes[2]} << 8) |
         std::uint32_t{bytes[3]};
}

bool is_private_ipv6(const unsigned char* b) {
  static constexpr unsigned char kZeros[16] = {};
  const bool first_ten_zero = std::memcmp(b, kZeros, 10) == 0;
  if (first_ten_zero && b[10] == 0xFF && b[11] == 0xFF)
    return is_private_ipv4(ipv4_of(b + 12));               // ::ffff:a.b.c.d
  if (std::memcmp(b, kZeros, 15) == 0) return b[15] <= 1;  // :: unspecified, ::1 loopback
  if (first_ten_zero && b[10] == 0 && b[11] == 0) return is_private_ipv4(ipv4_of(b + 12));  // ::a.b.c.d
  if (b[0] == 0xFE && (b[1] & 0xC0) == 0x80) return true;  // fe80::/10 link-local
  if (b[0] == 0xFE && (b[1] & 0xC0) == 0xC0) return true;  // fec0::/10 site-local
  return (b[0] & 0xFE) == 0xFC;                            // fc00::/7 unique-local
}

std::string without_brackets(std::string_view text) {
  if (text.size() >= 2 && text.front() == '[' && text.back() == ']') text = text.substr(1, text.size() - 2);
  return std::string(text);
}

}  // namespace

DialVerdict judge_dial(RequestStart start, bool began_private, const Dial& dial) {
  if (!dial.private_address || dial.routed_by_user) return {true, began_private};
  if (!dial.redirected) {
    const bool allowed = start == RequestStart::user_address || dial.written_address;
    return {allowed, began_private || allowed};
  }
  return {began_private, began_private};
}

bool is_private_address(const sockaddr* address, std::size_t length) {
  if (address == nullptr || length < sizeof(sa_family_t)) return false;
  if (address->sa_family == AF_INET && length >= sizeof(sockaddr_in)) {
    sockaddr_in in{};
    std::memcpy(&in, address, sizeof in);
    return is_private_ipv4(ntohl(in.sin_addr.s_addr));
  }
  if (address->sa_family == AF_INET6 && length >= sizeof(sockaddr_in6)) {
    sockaddr_in6 in6{};
    std::memcpy(&in6, address, sizeof in6);
    return is_private_ipv6(in6.sin6_addr.s6_addr);
  }
  return false;
}

bool is_private_address(std::string_view numeric) {
  const std::string text = without_brackets(numeric);
  in_addr v4{};
  if (::inet_pton(AF_INET, text.c_str(), &v4) == 1) return is_private_ipv4(ntohl(v4.s_addr));
  in6_addr v6{};
  if (::inet_pton(AF_INET6, text.c_str(), &v6) == 1) return is_private_ipv6(v6.s6_addr);
  return false;
}

bool is_numeric_address(std::string_view text) {
  const std::string bare = without_brackets(text);
  in_addr v4{};
  in6_addr v6{};
  return ::inet_pton(AF_INET, bare.c_str(), &v4) == 1 || ::inet_pton(AF_INET6, bare.c_str(), &v6) == 1;
}

}  // namespace vd
