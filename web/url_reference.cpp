#include "web/url_reference.h"

#include <vector>

namespace vd {

namespace {

bool is_letter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

struct AddressParts {
  std::string_view scheme;     // without ":"
  std::string_view authority;  // without "//"; has_authority tells an empty one from none
  bool has_authority = false;
  std::string_view path;
  std::string_view query;  // with its "?"; empty when none
};

AddressParts parts_of(std::string_view address) {
  AddressParts parts;
  if (!address_scheme(address).empty()) {
    const std::size_t colon = address.find(':');
    parts.scheme = address.substr(0, colon);
    address.remove_prefix(colon + 1);
  }
  address = address.substr(0, address.find('#'));
  if (address.starts_with("//")) {
    address.remove_prefix(2);
    const std::size_t end = address.find_first_of("/?");
    parts.authority = address.substr(0, end);
    parts.has_authority = true;
    address = end == std::string_view::npos ? std::string_view() : address.substr(end);
  }
  const std::size_t query = address.find('?');
  parts.path = address.substr(0, query);
  if (query != std::string_view::npos) parts.query = address.substr(query);
  return parts;
}

// Removes "." and ".." segments of an absolute path.
std::string without_dot_segments(std::string_view path) {
  std::vector<std::string_view> segments;
  const bool absolute = path.starts_with('/');
  if (absolute) path.remove_prefix(1);
  bool ends_in_folder = false;
  while (true) {
    const std::size_t slash = path.find('/');
    const std::string_view segment = path.substr(0, slash);
    ends_in_folder = segment == "." || segment == "..";
    if (segment == "..") {
      if (!segments.empty()) segments.pop_back();
    } else if (segment != ".") {
      segments.push_back(segment);
    }
    if (slash == std::string_view::npos) break;
    path.remove_prefix(slash + 1);
  }
  std::string result = absolute ? "/" : "";
  for (std::size_t i = 0; i < segments.size(); ++i) {
    if (i > 0) result += '/';
    result += segments[i];
  }
  if (ends_in_folder && !segments.empty()) result += '/';
  return result;
}

// The base path's folder (up to its last "/") followed by the relative path.
std::string merged_path(const AddressParts& base, std::string_view relative) {
  if (base.has_authority && base.path.empty()) return "/" + std::string(relative);
  const std::size_t slash = base.path.rfind('/');
  if (slash == std::string_view::npos) return std::string(relative);
  return std::string(base.path.substr(0, slash + 1)) + std::string(relative);
}

}  // namespace

std::string cleaned_address(std::string_view reference) {
  while (!reference.empty() && static_cast<unsigned char>(reference.front()) <= ' ')
    reference.remove_prefix(1);
  while (!reference.empty() && static_cast<unsigned char>(reference.back()) <= ' ')
    reference.remove_suffix(1);
  if (reference.find_first_of("\t\r\n") == std::string_view::npos) return std::string(reference);
  std::string cleaned;
  cleaned.reserve(reference.size());
  for (char c : reference)
    if (c != '\t' && c != '\r' && c != '\n') cleaned += c;
  return cleaned;
}

std::string address_scheme(std::string_view address) {
  if (address.empty() || !is_letter(address.front())) return {};
  std::string scheme;
  for (char c : address) {
    if (c == ':') return scheme;
    if (!is_letter(c) && !(c >= '0' && c <= '9') && c != '+' && c != '-' && c != '.') return {};
    scheme += (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c;
  }
  return {};
}

std::string resolve_reference(std::string_view base_address, std::string_view reference_text) {
  const std::string reference = cleaned_address(reference_text);
  if (!address_scheme(reference).empty() || address_scheme(base_address).empty()) return reference;
  const AddressParts base = parts_of(base_address);
  std::string result = std::string(base.scheme) + ":";
  const std::string_view ref = reference;
  if (ref.starts_with("//")) return result + reference;
  if (base.has_authority) result += "//" + std::string(base.authority);
  const std::size_t fragment_at = ref.find('#');
  const std::string_view fragment = fragment_at == std::string_view::npos ? "" : ref.substr(fragment_at);
  const std::string_view before_fragment = ref.substr(0, fragment_at);
  const std::size_t query_at = before_fragment.find('?');
  const std::string_view path = before_fragment.substr(0, query_at);
  const std::string_view query = query_at == std::string_view::npos ? "" : before_fragment.substr(query_at);
  if (path.empty()) {
    result += base.path;
    result += query_at == std::string_view::npos ? base.query : query;
  } else {
    result += without_dot_segments(path.starts_with('/') ? std::string(path) : merged_path(base, path));
    result += query;
  }
  result += fragment;
  return result;
}

}  // namespace vd
