// From the raw link of a result entry to the link that is written out.
//
// Texts are GBK. Marker tables make no link absolute and decode nothing; the only changes besides a
// redirect query are the unwrapping of a target that the engine wraps in its own address (Google's
// "/url?q=") and the removal of tab, CR and LF bytes, which browsers drop from addresses too. Structural
// tables get their links made absolute by the page reader and may name link decoders (link_decoders.h).
#pragma once

#include <string>
#include <string_view>

#include "collect/engines/engine_profile.h"
#include "web/redirect_query.h"

namespace vd {

// The link before any redirect query: the raw link, or, for a marker table that unwraps one, the wrapped
// target (empty when the raw link wraps none, which ends the walk); then the profile's decoders; without
// tab, CR and LF bytes.
std::string link_before_redirect(const EngineProfile& profile, std::string_view raw_link);

// True when the profile has a redirect prefix and the link begins with it, the scheme (http or https)
// and letter case aside. A link that only holds the prefix somewhere inside is not the engine's own.
bool needs_redirect_query(const EngineProfile& profile, std::string_view link);

// The target that a redirect query's answer gives: its Location or, without one, the address its page
// redirects to by a meta refresh or location.replace, made absolute against the queried address, without
// tab, CR and LF bytes. Empty when neither gave one, or when what they gave is not an http or https
// address of a sane length (no zero byte, at most max_target_length bytes).
std::string redirect_target(RedirectReply&& answer, std::string_view queried = {});

inline constexpr std::size_t max_target_length = 8192;

}  // namespace vd
