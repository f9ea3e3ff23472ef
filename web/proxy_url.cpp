#include "web/proxy_url.h"

#include <curl/curl.h>

#include <memory>

#include "web/curl_handle.h"

namespace vd {

namespace {

struct UrlFree {
  void operator()(CURLU* url) const { curl_url_cleanup(url); }
};
using Url = std::unique_ptr<CURLU, UrlFree>;

constexpr std::string_view kSchemes[] = {"http", "https", "socks5", "socks5h"};
constexpr std::string_view kEscapes = " (write a #, /, @ or : in a user or password as %23, %2F, %40 or %3A)";

std::string_view trimmed(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r'))
    text.remove_suffix(1);
  return text;
}

bool is_plain_ascii(std::string_view text) {
  for (const unsigned char c : text)
    if (c <= ' ' || c >= 0x7f) return false;
  return true;
}

// One piece of the URL: CURLUE_OK with its text, or the code that says why there is none.
CURLUcode piece(CURLU* url, CURLUPart part, std::string& out, unsigned flags = 0) {
  char* text = nullptr;
  const CURLUcode code = curl_url_get(url, part, &text, flags);
  if (code == CURLUE_OK && text != nullptr) out = text;
  curl_free(text);
  return code;
}

bool is_port(const std::string& text) {
  if (text.empty() || text.size() > 5 || text.find_first_not_of("0123456789") != std::string::npos)
    return false;
  const int port = std::stoi(text);
  return port >= 1 && port <= 65535;
}

}  // namespace

Result<ProxyUrlReading> read_proxy_url(std::string_view text) {
  ProxyUrlReading reading;
  const auto refuse = [](std::string why) -> Result<ProxyUrlReading> {
    return {ErrorCode::invalid, std::move(why)};
  };
  text = trimmed(text);
  const std::size_t separator = text.find("://");
  if (separator == std::string_view::npos)
    return refuse("a URL with its scheme: http://, https://, socks5:// or socks5h://");
  std::string scheme(text.substr(0, separator));
  for (char& c : scheme)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
  bool known = false;
  for (const std::string_view s : kSchemes) known = known || scheme == s;
  if (!known) return refuse("the scheme http, https, socks5 or socks5h");
  if (!is_plain_ascii(text)) return refuse("no blanks, control bytes or bytes beyond ASCII");
  if (!curl_ready()) return refuse("a URL, which curl could not be set up to read");

  const Url url(curl_url());
  if (!url) return refuse("a URL, which curl could not be set up to read");
  const std::string whole(text);
  if (const CURLUcode code = curl_url_set(url.get(), CURLUPART_URL, whole.c_str(), CURLU_NON_SUPPORT_SCHEME);
      code != CURLUE_OK)
    return refuse(std::string("a URL curl can read: ") + curl_url_strerror(code) + std::string(kEscapes));

  std::string rest;
  if (piece(url.get(), CURLUPART_PATH, rest) == CURLUE_OK && !rest.empty() && rest != "/")
    return refuse("nothing after the host and port, but it has the path " + rest + std::string(kEscapes));
  if (piece(url.get(), CURLUPART_QUERY, rest) != CURLUE_NO_QUERY)
    return refuse("nothing after the host and port, but it has a query" + std::string(kEscapes));
  if (piece(url.get(), CURLUPART_FRAGMENT, rest) != CURLUE_NO_FRAGMENT)
    return refuse("nothing after the host and port, but it has a fragment" + std::string(kEscapes));

  std::string port;
  const CURLUcode port_code = piece(url.get(), CURLUPART_PORT, port);
  if (port_code != CURLUE_NO_PORT && (port_code != CURLUE_OK || !is_port(port)))
    return refuse("a port from 1 to 65535");

  ProxyRoute& route = reading.route;
  const CURLUcode user = piece(url.get(), CURLUPART_USER, route.user, CURLU_URLDECODE);
  const CURLUcode password = piece(url.get(), CURLUPART_PASSWORD, route.password, CURLU_URLDECODE);
  if ((user != CURLUE_OK && user != CURLUE_NO_USER) ||
      (password != CURLUE_OK && password != CURLUE_NO_PASSWORD))
    return refuse("a user and password without escaped control bytes");
  route.has_user = user == CURLUE_OK;
  route.has_password = password == CURLUE_OK;
  if (route.has_password && route.user.empty()) return refuse("a user before the password");

  // The address as curl writes it back without the user, password and path: what is dialled.
  if (curl_url_set(url.get(), CURLUPART_USER, nullptr, 0) != CURLUE_OK ||
      curl_url_set(url.get(), CURLUPART_PASSWORD, nullptr, 0) != CURLUE_OK ||
      curl_url_set(url.get(), CURLUPART_PATH, nullptr, 0) != CURLUE_OK ||
      piece(url.get(), CURLUPART_URL, route.address) != CURLUE_OK)
    return refuse("a URL curl can read");
  if (route.address.ends_with('/')) route.address.pop_back();

  reading.shown = route.address;
  if (route.has_user) {
    const std::size_t after_scheme = reading.shown.find("://") + 3;
    reading.shown.insert(after_scheme, route.user + (route.has_password ? ":***@" : "@"));
  }
  return reading;
}

}  // namespace vd
