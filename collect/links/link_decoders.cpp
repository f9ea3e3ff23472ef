#include "collect/links/link_decoders.h"

#include <algorithm>

#include "text/encoding.h"
#include "text/text_ops.h"

namespace vd {

namespace {

struct DecoderName {
  LinkDecoder decoder;
  const char* name;
};
constexpr DecoderName kDecoderNames[] = {{LinkDecoder::google_url, "google_url"},
                                         {LinkDecoder::bing_ck, "bing_ck"}};

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

bool is_web_address(std::string_view link) {
  const std::string lower = ascii_lower(link.substr(0, 8));
  return lower.starts_with("http://") || lower.starts_with("https://");
}

struct LinkPieces {
  std::string host;  // lower case; empty for a link without one
  std::string_view path;
};

LinkPieces pieces_of(std::string_view link) {
  LinkPieces pieces;
  const std::size_t scheme = link.find("://");
  if (scheme != std::string_view::npos && scheme < link.find_first_of("/?#")) {
    link.remove_prefix(scheme + 3);
    const std::size_t end = link.find_first_of("/?#");
    std::string_view authority = link.substr(0, end);
    authority = authority.substr(0, authority.find(':'));
    pieces.host = ascii_lower(authority);
    link = end == std::string_view::npos ? std::string_view() : link.substr(end);
  }
  pieces.path = link.substr(0, link.find_first_of("?#"));
  return pieces;
}

bool host_is(const std::string& host, std::string_view domain) {
  return host == domain || (host.size() > domain.size() && host.ends_with(domain) &&
                            host[host.size() - domain.size() - 1] == '.');
}

// Google's own hosts: google.com, www.google.com.hk, google.co.jp and the like.
bool is_google_host(const std::string& host) {
  return host.empty() || host.starts_with("google.") || host.find(".google.") != std::string::npos;
}

// A decoded target in the run's text. The bytes an engine escapes are UTF-8: kept as they are in a UTF-8
// run, made GBK in a GBK run where GBK holds every character. Bytes that cannot be carried so (not UTF-8,
// or characters GBK lacks) stay percent-escaped, which still names the same address and loses nothing.
std::string target_text(std::string_view target, TextEncoding text) {
  const bool ascii = std::all_of(target.begin(), target.end(), [](char c) { return (c & 0x80) == 0; });
  if (ascii) return std::string(target);
  if (is_valid_utf8(target)) {
    if (text == TextEncoding::utf8) return std::string(target);
    std::string gbk = utf8_to_gbk_plain(target);
    if (gbk_to_utf8(gbk) == target) return gbk;
  }
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string escaped;
  for (const char c : target) {
    const auto b = static_cast<unsigned char>(c);
    if (b < 0x80) {
      escaped += c;
    } else {
      escaped += '%';
      escaped += kHex[b >> 4];
      escaped += kHex[b & 15];
    }
  }
  return escaped;
}

std::string google_target(std::string_view link) {
  const LinkPieces pieces = pieces_of(link);
  if (pieces.path != "/url" || !is_google_host(pieces.host)) return std::string(link);
  std::string target = percent_decoded(query_parameter(link, "q"));
  if (target.empty()) target = percent_decoded(query_parameter(link, "url"));
  return is_web_address(target) ? target : std::string(link);
}

int base64url_value(char c) {
  if (c >= 'A' && c <= 'Z') return c - 'A';
  if (c >= 'a' && c <= 'z') return c - 'a' + 26;
  if (c >= '0' && c <= '9') return c - '0' + 52;
  if (c == '-' || c == '+') return 62;
  if (c == '_' || c == '/') return 63;
  return -1;
}

// Base64 in the URL alphabet (the standard one is read too), padding optional; empty when not Base64.
std::string base64url_decoded(std::string_view text) {
  while (!text.empty() && text.back() == '=') text.remove_suffix(1);
  std::string bytes;
  unsigned bits = 0;
  int count = 0;
  for (char c : text) {
    const int value = base64url_value(c);
    if (value < 0) return {};
    bits = (bits << 6) | static_cast<unsigned>(value);
    count += 6;
    if (count >= 8) {
      count -= 8;
      bytes += static_cast<char>((bits >> count) & 0xFF);
    }
  }
  return bytes;
}

std::string bing_target(std::string_view link) {
  const LinkPieces pieces = pieces_of(link);
  if (pieces.path != "/ck/a" || !host_is(pieces.host, "bing.com")) return std::string(link);
  const std::string u = percent_decoded(query_parameter(link, "u"));
  if (!u.starts_with("a1")) return std::string(link);
  std::string target = base64url_decoded(std::string_view(u).substr(2));
  return is_web_address(target) ? target : std::string(link);
}

}  // namespace

std::string query_parameter(std::string_view link, std::string_view name) {
  link = link.substr(0, link.find('#'));
  const std::size_t question = link.find('?');
  if (question == std::string_view::npos) return {};
  std::string_view query = link.substr(question + 1);
  while (!query.empty()) {
    const std::size_t amp = query.find('&');
    const std::string_view pair = query.substr(0, amp);
    const std::size_t equals = pair.find('=');
    if (equals != std::string_view::npos && pair.substr(0, equals) == name)
      return std::string(pair.substr(equals + 1));
    if (amp == std::string_view::npos) break;
    query.remove_prefix(amp + 1);
  }
  return {};
}

std::string percent_decoded(std::string_view text) {
  std::string decoded;
  decoded.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '%' && i + 2 < text.size() && hex_value(text[i + 1]) >= 0 && hex_value(text[i + 2]) >= 0) {
      decoded += static_cast<char>(hex_value(text[i + 1]) * 16 + hex_value(text[i + 2]));
      i += 2;
    } else {
      decoded += text[i];
    }
  }
  return decoded;
}

std::string decode_link(LinkDecoder decoder, std::string_view link, TextEncoding text) {
  std::string target(link);
  switch (decoder) {
    case LinkDecoder::google_url:
      target = google_target(link);
      break;
    case LinkDecoder::bing_ck:
      target = bing_target(link);
      break;
  }
  return target == link ? target : target_text(target, text);
}

std::string decode_link(const std::vector<LinkDecoder>& decoders, std::string_view link, TextEncoding text) {
  std::string decoded(link);
  for (const LinkDecoder decoder : decoders) decoded = decode_link(decoder, decoded, text);
  return decoded;
}

const char* link_decoder_name(LinkDecoder decoder) {
  for (const DecoderName& entry : kDecoderNames)
    if (entry.decoder == decoder) return entry.name;
  return "";
}

bool link_decoder_by_name(std::string_view name, LinkDecoder& decoder) {
  for (const DecoderName& entry : kDecoderNames) {
    if (name == entry.name) {
      decoder = entry.decoder;
      return true;
    }
  }
  return false;
}

}  // namespace vd
