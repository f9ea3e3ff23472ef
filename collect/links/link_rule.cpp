#include "collect/links/link_rule.h"

#include "collect/links/link_decoders.h"
#include "collect/reading/refresh_target.h"
#include "collect/reading/text_between.h"
#include "text/text_ops.h"
#include "web/url_reference.h"

namespace vd {

namespace {

std::string without_line_breaks(std::string_view link) {
  if (link.find_first_of("\t\r\n") == std::string_view::npos) return std::string(link);
  std::string kept;
  kept.reserve(link.size());
  for (char c : link)
    if (c != '\t' && c != '\r' && c != '\n') kept += c;
  return kept;
}

// The link after "http://" or "https://" (letter case aside); nullopt for any other link.
bool same_ascii_letters(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    const char x = a[i] >= 'A' && a[i] <= 'Z' ? static_cast<char>(a[i] + 32) : a[i];
    const char y = b[i] >= 'A' && b[i] <= 'Z' ? static_cast<char>(b[i] + 32) : b[i];
    if (x != y) return false;
  }
  return true;
}

std::optional<std::string_view> after_web_scheme(std::string_view link) {
  for (std::string_view scheme : {"http://", "https://"}) {
    if (link.size() >= scheme.size() && same_ascii_letters(link.substr(0, scheme.size()), scheme))
      return link.substr(scheme.size());
  }
  return std::nullopt;
}

// An absolute http or https address without blanks or control bytes: what nearly every answer gives,
// taken as it is.
bool plain_web_address(std::string_view address) {
  if (!after_web_scheme(address)) return false;
  for (const char c : address)
    if (static_cast<unsigned char>(c) <= ' ' || c == 0x7F) return false;
  return true;
}

}  // namespace

std::string link_before_redirect(const EngineProfile& profile, std::string_view raw_link) {
  std::string link(raw_link);
  if (profile.mode == ExtractionMode::markers && !profile.link_unwrap.empty()) {
    int position = 1;
    link = text_between_any(raw_link, profile.link_unwrap, position);
  }
  if (!link.empty() && !profile.link_decoders.empty())
    link = decode_link(profile.link_decoders, link, profile.text);
  return without_line_breaks(link);
}

bool needs_redirect_query(const EngineProfile& profile, std::string_view link) {
  if (profile.redirect_prefix.empty()) return false;
  const std::optional<std::string_view> prefix = after_web_scheme(profile.redirect_prefix);
  const std::optional<std::string_view> rest = after_web_scheme(link);
  if (!prefix || !rest) return find_part(link, profile.redirect_prefix, 1, true) == 1;
  return rest->size() >= prefix->size() && same_ascii_letters(rest->substr(0, prefix->size()), *prefix);
}

std::string redirect_target(RedirectReply&& answer, std::string_view queried) {
  std::string found = answer.location.empty() ? refresh_target(answer.body) : std::move(answer.location);
  if (found.size() > max_target_length || found.find('\0') != std::string::npos) return {};
  if (plain_web_address(found)) return found;
  const std::string cleaned = cleaned_address(found);
  if (cleaned.empty()) return {};  // a blank answer would name the queried address itself
  std::string target = queried.empty() ? cleaned : resolve_reference(queried, cleaned);
  const std::string scheme = address_scheme(target);
  if (scheme != "http" && scheme != "https") return {};
  return target;
}

}  // namespace vd
