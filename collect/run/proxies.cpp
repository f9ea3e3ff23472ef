#include "collect/run/proxies.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>

namespace vd {

namespace {

constexpr std::string_view kSchemes[] = {"http", "https", "socks5", "socks5h"};

bool is_plain_ascii(std::string_view text) {
  for (const unsigned char c : text)
    if (c <= ' ' || c >= 0x7f) return false;
  return true;
}

std::string lower(std::string_view text) {
  std::string out(text);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
  return out;
}

std::string_view trimmed(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r'))
    text.remove_suffix(1);
  return text;
}

bool is_port(std::string_view text) {
  if (text.empty() || text.size() > 5 || text.find_first_not_of("0123456789") != std::string_view::npos)
    return false;
  const int port = std::stoi(std::string(text));
  return port >= 1 && port <= 65535;
}

// HOST or HOST:PORT, the host a name, an IPv4 address or [IPv6]. Empty when good, else the reason.
std::string host_and_port_error(std::string_view authority) {
  std::string_view host = authority;
  std::string_view port;
  if (authority.starts_with('[')) {
    const std::size_t close = authority.find(']');
    if (close == std::string_view::npos || close == 1) return "an IPv6 address in brackets";
    host = authority.substr(1, close - 1);
    if (host.find_first_not_of("0123456789abcdefABCDEF:.") != std::string_view::npos)
      return "an IPv6 address in brackets";
    const std::string_view rest = authority.substr(close + 1);
    if (!rest.empty() && (rest.front() != ':' || !is_port(rest.substr(1)))) return "a port from 1 to 65535";
    return {};
  }
  if (const std::size_t colon = authority.rfind(':'); colon != std::string_view::npos) {
    host = authority.substr(0, colon);
    port = authority.substr(colon + 1);
    if (!is_port(port)) return "a port from 1 to 65535";
  }
  if (host.empty()) return "a host after the scheme";
  if (host.find_first_not_of("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789.-_") !=
      std::string_view::npos)
    return "a host name or address";
  return {};
}

}  // namespace

ProxyParse parse_proxy(std::string_view text) {
  ProxyParse result;
  text = trimmed(text);
  const std::size_t separator = text.find("://");
  if (separator == std::string_view::npos) {
    result.error = "a URL with its scheme: http://, https://, socks5:// or socks5h://";
    return result;
  }
  const std::string scheme = lower(text.substr(0, separator));
  bool known = false;
  for (const std::string_view s : kSchemes) known = known || scheme == s;
  if (!known) {
    result.error = "the scheme http, https, socks5 or socks5h";
    return result;
  }
  if (!is_plain_ascii(text)) {
    result.error = "no blanks, control bytes or bytes beyond ASCII";
    return result;
  }
  std::string_view rest = text.substr(separator + 3);
  if (rest.ends_with('/')) rest.remove_suffix(1);
  std::string_view credentials;
  if (const std::size_t at = rest.rfind('@'); at != std::string_view::npos) {
    credentials = rest.substr(0, at);
    rest = rest.substr(at + 1);
    if (credentials.empty() || credentials.front() == ':') {
      result.error = "a user before the password";
      return result;
    }
  }
  if (rest.find_first_of("/?#") != std::string_view::npos) {
    result.error = "nothing after the host and port";
    return result;
  }
  result.error = host_and_port_error(rest);
  if (!result.error.empty()) return result;
  result.proxy.url = std::string(text);
  std::string shown = scheme + "://";
  if (!credentials.empty()) {
    const std::size_t colon = credentials.find(':');
    shown += std::string(credentials.substr(0, colon)) + (colon == std::string_view::npos ? "@" : ":***@");
  }
  result.proxy.shown = shown + std::string(rest);
  return result;
}

ProxyList read_proxies_file(const std::string& path) {
  ProxyList result;
  struct stat info {};
  if (stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode)) {
    result.error = "cannot read proxies file " + path + ": a folder";
    return result;
  }
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    result.error = "cannot read proxies file " + path + ": " + std::strerror(errno);
    return result;
  }
  std::ostringstream buffer;
  buffer << in.rdbuf();
  if (in.bad()) {
    result.error = "cannot read proxies file " + path;
    return result;
  }
  std::istringstream lines(buffer.str());
  int number = 0;
  for (std::string line; std::getline(lines, line);) {
    ++number;
    std::string_view text = trimmed(line);
    if (const std::size_t comment = text.find(" #"); comment != std::string_view::npos)
      text = trimmed(text.substr(0, comment));
    if (text.empty() || text.front() == '#') continue;
    ProxyParse parsed = parse_proxy(text);
    if (!parsed.error.empty()) {
      result.error =
          "bad proxy on line " + std::to_string(number) + " of " + path + " (" + parsed.error + ")";
      return result;
    }
    result.proxies.push_back(std::move(parsed.proxy));
  }
  if (result.proxies.empty()) result.error = "no proxy in proxies file " + path;
  return result;
}

ProxyList gather_proxies(const std::vector<std::string>& urls, const std::optional<std::string>& file) {
  ProxyList result;
  for (const std::string& url : urls) {
    ProxyParse parsed = parse_proxy(url);
    if (!parsed.error.empty()) {
      result.error = "bad --proxy '" + url + "' (" + parsed.error + ")";
      return result;
    }
    result.proxies.push_back(std::move(parsed.proxy));
  }
  if (!file) return result;
  ProxyList listed = read_proxies_file(*file);
  if (!listed.error.empty()) {
    result.error = std::move(listed.error);
    return result;
  }
  for (Proxy& proxy : listed.proxies) result.proxies.push_back(std::move(proxy));
  return result;
}

}  // namespace vd
