#include "collect/run/proxies.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>

namespace vd {

namespace {

std::string_view trimmed(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r'))
    text.remove_suffix(1);
  return text;
}

}  // namespace

ProxyParse parse_proxy(std::string_view text) {
  ProxyUrlReading reading = read_proxy_url(text);
  ProxyParse result;
  result.error = std::move(reading.error);
  if (result.error.empty()) result.proxy = {std::move(reading.route), std::move(reading.shown)};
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
