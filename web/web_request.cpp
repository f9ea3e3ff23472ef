#include "web/web_request.h"

#include "text/gbk_literal.h"
#include "text/text_ops.h"
#include "web/page_charset.h"
#include "web/transfer_setup.h"

namespace vd {

using namespace vd::literals;

const std::string& timeout_message() {
  return "超时返回，指定网站不能访问，或者你的网络出现问题，你可以把参数中的＂超时返回＂的值设置长一些。"_gbk;
}

namespace {

// Whether the answer's Content-Encoding is one the request asked for (or none at all).
bool coding_was_asked(std::string_view coding, std::string_view asked) {
  if (coding.empty() || ascii_lower(coding) == "identity") return true;
  for (const std::string& token : split_at(ascii_lower(asked), ","))
    if (trim_spaces(token).substr(0, trim_spaces(token).find(';')) == ascii_lower(coding)) return true;
  return false;
}

}  // namespace

FetchedPage timed_out_page() {
  FetchedPage page;
  page.timed_out = true;
  page.text = timeout_message();
  return page;
}

FetchedPage fetched_page(const PageRequest& request, Bytes body, std::string_view header_block,
                         std::string final_url, bool cut, TransferEnd end) {
  // What a request that got no answer brought (the body of a redirect before it) is not the page.
  if (end == TransferEnd::unanswered) body.clear();
  FetchedPage page;
  page.body = std::move(body);
  page.final_url = std::move(final_url);
  page.cut = cut;
  page.broken = end == TransferEnd::broken;
  const std::string content_type = header_value(header_block, "Content-Type");
  const std::string coding = header_value(header_block, "Content-Encoding");
  if (!coding_was_asked(coding, header_value(request.extra_headers, "Accept-Encoding")))
    page.foreign_coding = coding;
  page.charset = declared_charset(content_type, page.body);
  page.text = decode_page_body(std::string_view(page.body).substr(0, page.body.find('\0')), content_type);
  return page;
}

}  // namespace vd
