// Taking the target out of a link that an engine wraps in an address of its own.
//
// Links are in the run's text, GBK or UTF-8 (ASCII in practice). Pure functions; any thread.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "collect/engines/engine_profile.h"

namespace vd {

// The target the decoder finds in the link; the link itself when it is not of the decoder's form or the
// target is not an http or https address. The target's bytes are UTF-8 as engines escape them: kept in a
// UTF-8 run, made GBK in a GBK run; what the text cannot carry stays percent-escaped.
std::string decode_link(LinkDecoder decoder, std::string_view link, TextEncoding text = TextEncoding::gbk);

// Every decoder of the list in turn.
std::string decode_link(const std::vector<LinkDecoder>& decoders, std::string_view link,
                        TextEncoding text = TextEncoding::gbk);

// The raw value of the first query parameter of that name ("q" in "/url?sa=t&q=x"), empty when missing.
std::string query_parameter(std::string_view link, std::string_view name);

// %XX escapes turned into their bytes once; anything else (a "%" without two hex digits, "+") kept.
std::string percent_decoded(std::string_view text);

// The decoders' names in profiles files: "google_url", "bing_ck".
const char* link_decoder_name(LinkDecoder decoder);
bool link_decoder_by_name(std::string_view name, LinkDecoder& decoder);

}  // namespace vd
