#include "web/web_request.h"

#include <memory>

#include "text/gbk_literal.h"
#include "text/text_ops.h"
#include "web/page_charset.h"
#include "web/page_decoding.h"
#include "web/request_worker.h"
#include "web/transfer_setup.h"
#include "web/url_pieces.h"
#include "web/worker_wait.h"

namespace vd {

using namespace vd::literals;

const std::string& timeout_message() {
  return "超时返回，指定网站不能访问，或者你的网络出现问题，你可以把参数中的＂超时返回＂的值设置长一些。"_gbk;
}

Bytes web_request(std::string_view url, const WebRequestOptions& options) {
  if (options.final_url != nullptr) options.final_url->clear();
  if (options.body_cut != nullptr) *options.body_cut = false;
  if (options.transfer_end != nullptr) *options.transfer_end = TransferEnd::unanswered;
  if (trim_spaces(url).empty()) return {};

  // Shared with the worker, so that an abandoned worker writes only into memory it co-owns.
  auto record = std::make_shared<RequestRecord>();
  record->url = with_scheme_prefix(url);
  record->post = options.method == 1;
  record->proxy = options.proxy;
  record->extra_headers = options.extra_headers;
  record->body = options.body;
  record->cookies = options.cookies;
  record->allow_redirects = options.allow_redirects;
  record->body_limit = options.body_limit;

  const WorkerOutcome outcome =
      run_worker([record](const std::atomic<bool>& cancelled) { request_worker(*record, cancelled); },
                 static_cast<std::int64_t>(options.timeout_seconds) * 1000);
  if (outcome == WorkerOutcome::not_started) return {};
  if (outcome == WorkerOutcome::timed_out) return timeout_message();

  if (options.response_headers != nullptr) *options.response_headers = bytes_to_text(record->header_block);
  if (options.cookies_received != nullptr)
    *options.cookies_received = bytes_to_text(record->cookies_received);
  if (options.final_url != nullptr) *options.final_url = record->final_url;
  if (options.body_cut != nullptr) *options.body_cut = record->body_cut;
  if (options.transfer_end != nullptr) *options.transfer_end = record->end;
  return convert_body(record->response_body, options.conversion);
}

std::string fetch_page(std::string_view url, std::string* page_text, int decode_mode,
                       std::string* final_url) {
  WebRequestOptions options;
  options.timeout_seconds = 10;
  options.final_url = final_url;
  std::string headers;
  options.response_headers = &headers;
  std::string text = bytes_to_text(web_request(url, options));
  if (page_text != nullptr) *page_text = text;
  if (decode_mode == 0)
    text = decode_page_body(text, header_value(headers, "Content-Type"));
  else
    text = decode_page_text(text, decode_mode);
  if (page_text != nullptr) *page_text = text;
  return text;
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

FetchedPage fetch_result_page(const PageRequest& request) {
  WebRequestOptions options;
  options.timeout_seconds = 10;
  options.extra_headers = request.extra_headers;
  std::string headers;
  options.response_headers = &headers;
  std::string final_url;
  options.final_url = &final_url;
  bool cut = false;
  options.body_cut = &cut;
  TransferEnd end = TransferEnd::unanswered;
  options.transfer_end = &end;
  Bytes body = web_request(request.url, options);
  if (body == timeout_message() && final_url.empty()) return timed_out_page();
  return fetched_page(request, std::move(body), headers, std::move(final_url), cut, end);
}

}  // namespace vd
