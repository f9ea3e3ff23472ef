#include "collect/run/proxies.h"

#include <arpa/inet.h>
#include <sys/stat.h>

#include <array>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

#include "text/text_ops.h"

namespace vd {

namespace {

std::string_view trimmed(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r'))
    text.remove_suffix(1);
  return text;
}

}  // namespace

Result<Proxy> parse_proxy(std::string_view text) {
  Result<ProxyUrlReading> reading = read_proxy_url(text);
  if (!reading.ok()) return {ErrorCode::invalid, reading.message()};
  return Proxy{std::move(reading->route), std::move(reading->shown)};
}

Result<std::vector<Proxy>> read_proxies_file(const std::string& path) {
  struct stat info {};
  if (stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode))
    return {ErrorCode::not_regular, "cannot read proxies file " + path + ": a folder"};
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    const int error = errno;
    return {errno_code(error), "cannot read proxies file " + path + ": " + std::strerror(error)};
  }
  std::ostringstream buffer;
  buffer << in.rdbuf();
  if (in.bad()) return {ErrorCode::read_failed, "cannot read proxies file " + path};
  std::vector<Proxy> proxies;
  std::istringstream lines(buffer.str());
  int number = 0;
  for (std::string line; std::getline(lines, line);) {
    ++number;
    std::string_view text = trimmed(line);
    if (const std::size_t comment = text.find(" #"); comment != std::string_view::npos)
      text = trimmed(text.substr(0, comment));
    if (text.empty() || text.front() == '#') continue;
    Result<Proxy> parsed = parse_proxy(text);
    if (!parsed.ok()) {
      return {ErrorCode::invalid,
              "bad proxy on line " + std::to_string(number) + " of " + path + " (" + parsed.message() + ")"};
    }
    proxies.push_back(std::move(parsed).value());
  }
  if (proxies.empty()) return {ErrorCode::invalid, "no proxy in proxies file " + path};
  return proxies;
}

Result<std::vector<Proxy>> gather_proxies(const std::vector<std::string>& urls,
                                          const std::optional<std::string>& file) {
  std::vector<Proxy> proxies;
  for (const std::string& url : urls) {
    Result<Proxy> parsed = parse_proxy(url);
    if (!parsed.ok()) return {ErrorCode::invalid, "bad --proxy '" + url + "' (" + parsed.message() + ")"};
    proxies.push_back(std::move(parsed).value());
  }
  if (!file) return proxies;
  Result<std::vector<Proxy>> listed = read_proxies_file(*file);
  if (!listed.ok()) return {listed.code(), listed.message()};
  for (Proxy& proxy : *listed) proxies.push_back(std::move(proxy));
  return proxies;
}

namespace {

// The scheme (lower case) and the host of a URL (no user, port or brackets); empty parts when there is
// none.
std::pair<std::string, std::string> scheme_and_host(std::string_view url) {
  const std::size_t separator = url.find("://");
  if (separator == std::string_view::npos) return {};
  std::string_view rest = url.substr(separator + 3);
  rest = rest.substr(0, rest.find_first_of("/?#"));
  if (const std::size_t at = rest.rfind('@'); at != std::string_view::npos) rest.remove_prefix(at + 1);
  if (rest.starts_with('[')) {
    rest = rest.substr(1, rest.find(']') == std::string_view::npos ? rest.size() : rest.find(']') - 1);
  } else {
    rest = rest.substr(0, rest.find(':'));
  }
  return {ascii_lower(url.substr(0, separator)), std::string(rest)};
}

// The first `bits` bits of two addresses of the same size are equal.
bool same_network(const unsigned char* a, const unsigned char* b, int bits) {
  for (int i = 0; bits > 0; ++i, bits -= 8) {
    const unsigned mask = bits >= 8 ? 0xFFu : (0xFFu << (8 - bits)) & 0xFFu;
    if ((a[i] & mask) != (b[i] & mask)) return false;
  }
  return true;
}

// An address entry of no_proxy ("10.0.0.0/8", "::1") against an address host of the same family.
bool address_matches(std::string_view entry, const std::string& host, int family) {
  const std::size_t slash = entry.find('/');
  const int size_bits = family == AF_INET ? 32 : 128;
  int bits = size_bits;
  if (slash != std::string_view::npos) {
    const std::string digits(entry.substr(slash + 1));
    if (digits.empty() || digits.size() > 3 || digits.find_first_not_of("0123456789") != std::string::npos)
      return false;
    bits = std::atoi(digits.c_str());
    if (bits > size_bits) return false;
    if (bits == 0) bits = size_bits;
  }
  const std::string network(entry.substr(0, slash));
  std::array<unsigned char, 16> a{}, b{};
  return inet_pton(family, host.c_str(), a.data()) == 1 &&
         inet_pton(family, network.c_str(), b.data()) == 1 && same_network(a.data(), b.data(), bits);
}

// A value as curl takes it: a proxy URL, "http://" assumed before a value without a scheme. Empty text
// when the value is not set; the error invalid, with empty text, when it is no proxy.
Result<std::string> environment_proxy(const EnvironmentProxies::Lookup& lookup, const char* name) {
  const char* value = lookup(name);
  if (value == nullptr || *value == '\0') return std::string();
  std::string url = value;
  if (url.find("://") == std::string::npos) url = "http://" + url;
  const Result<Proxy> parsed = parse_proxy(url);
  if (!parsed.ok())
    return {ErrorCode::invalid, std::string("bad ") + name + " '" + value + "' (" + parsed.message() + ")"};
  return url;
}

}  // namespace

bool no_proxy_matches(std::string_view list, std::string_view host_text) {
  if (list == "*") return true;
  std::string host(host_text);
  if (host.starts_with('[') && host.ends_with(']')) host = host.substr(1, host.size() - 2);
  std::array<unsigned char, 16> address{};
  const int family = inet_pton(AF_INET, host.c_str(), address.data()) == 1 ? AF_INET
                     : host.find(':') != std::string::npos                 ? AF_INET6
                                                                           : 0;
  if (family == 0 && host.ends_with('.')) host.pop_back();
  const std::string name = ascii_lower(host);
  for (std::size_t start = 0; start < list.size();) {
    const std::size_t end = std::min(list.find_first_of(", \t", start), list.size());
    std::string_view entry = list.substr(start, end - start);
    start = end + 1;
    if (entry.empty()) continue;
    if (family != 0) {
      std::string address;  // brackets around an IPv6 address dropped
      for (const char c : entry)
        if (c != '[' && c != ']') address += c;
      if (address_matches(address, host, family)) return true;
      continue;
    }
    if (entry.starts_with('.')) entry.remove_prefix(1);
    if (entry.ends_with('.')) entry.remove_suffix(1);
    const std::string lowered = ascii_lower(entry);
    if (lowered.empty() || lowered.size() > name.size()) continue;
    if (lowered.size() == name.size()
            ? lowered == name
            : name.ends_with(lowered) && name[name.size() - lowered.size() - 1] == '.')
      return true;
  }
  return false;
}

Result<EnvironmentProxies> EnvironmentProxies::read(const Lookup& given) {
  const Lookup lookup =
      given ? given : Lookup([](const char* name) -> const char* { return std::getenv(name); });
  EnvironmentProxies proxies;
  std::string error;  // the first variable's that is no proxy
  const auto variable = [&](const char* name) {
    Result<std::string> url = environment_proxy(lookup, name);
    if (!url.ok() && error.empty()) error = url.message();
    return std::move(url).value();
  };
  proxies.http_ = variable("http_proxy");
  proxies.https_ = variable("https_proxy");
  if (proxies.https_.empty()) proxies.https_ = variable("HTTPS_PROXY");
  proxies.all_ = variable("all_proxy");
  if (proxies.all_.empty()) proxies.all_ = variable("ALL_PROXY");
  const char* no_proxy = lookup("no_proxy");
  if (no_proxy == nullptr || *no_proxy == '\0') no_proxy = lookup("NO_PROXY");
  if (no_proxy != nullptr) proxies.no_proxy_ = no_proxy;
  if (!error.empty()) return {ErrorCode::invalid, std::move(error), std::move(proxies)};
  return proxies;
}

std::string EnvironmentProxies::proxy_for(std::string_view url) const {
  const auto [scheme, host] = scheme_and_host(url);
  if (no_proxy_matches(no_proxy_, host)) return {};
  const std::string& own = scheme == "http" ? http_ : scheme == "https" ? https_ : all_;
  return own.empty() ? all_ : own;
}

}  // namespace vd
