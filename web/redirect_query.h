// The Location of a redirect, asked for without following it.
//
// Every query is a GET with the fixed four header lines on an easy handle of its own: no redirect followed,
// no cookies sent or kept. A transfer loop carries the queries (TransferLoop::query_redirect).
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace vd {

// What a redirect link was answered with. location: the Location value exactly as the server wrote it.
// body: only when the answer had no Location, its body up to its first zero byte (at most
// redirect_body_limit bytes read), decoded as a page is decoded by its declaration (a page that declares
// UTF-8 becomes GBK). Both empty when no answer was had.
struct RedirectReply {
  std::string location;
  std::string body;
};

inline constexpr std::size_t redirect_body_limit = std::size_t{1} << 20;
// The most redirect queries of one page under way at a time.
inline constexpr int max_parallel_redirects = 64;

// The value of the first Location line of a raw header block, blanks around it removed; empty when none.
std::string location_of(std::string_view header_block);

}  // namespace vd
