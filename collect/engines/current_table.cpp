// The current engine table: the requests and the structural reading that fit the result pages the
// engines serve now, as text in the profiles file's own form (what --print-profiles current writes).
//
// Each entry keys on what has stayed in the engine's markup from year to year (ids such as content_left,
// b_results, rso; Baidu's result token and mu, 360's res-list and data-mdurl, Sogou's data-url, the
// heading's link), not on class names that are hashed or change with every redesign, and takes the
// organic results only: no ads, no boxes of the engine's own, no sitelinks. The scope texts let the
// parser read only the part of the page that holds the results; the expressions give the same results on
// the whole page.
#include "collect/engines/engine_profile.h"
#include "collect/engines/profile_file.h"

namespace vd {

namespace {

// UTF-8, as a profiles file may be; the reader makes its texts GBK.
constexpr const char kCurrentTable[] = R"ini(
[baidu]
scheme = https
host = www.baidu.com
path_and_query = /s?ie=utf-8&wd=
page_parameter = &pn=
page_offset = -1
page_factor = 10
encode_keyword = plain
user_agent = Mozilla/5.0 (Windows NT 10.0; Win64; x64) AppleWebKit/537.36 (KHTML, like Gecko) Chrome/146.0.0.0 Safari/537.36
headers = Accept: text/html,application/xhtml+xml,application/xml;q=0.9,image/avif,image/webp,image/apng,*/*;q=0.8,application/signed-exchange;v=b3;q=0.7 || Accept-Language: zh-CN,zh;q=0.9 || Accept-Encoding: gzip, deflate, br, zstd || Upgrade-Insecure-Requests: 1 || Sec-Fetch-Dest: document || Sec-Fetch-Mode: navigate || Sec-Fetch-Site: none || Sec-Fetch-User: ?1 || sec-ch-ua: "Chromium";v="146", "Not-A.Brand";v="24", "Google Chrome";v="146" || sec-ch-ua-mobile: ?0 || sec-ch-ua-platform: "Windows"
mode = xpath
scope.start = id="content_left"
scope.end = id="page"
; Organic results are the direct children of #content_left whose class list has the
; token "result" (table.result in 2012, div.result.c-container since 2013); Baidu's
; own cards carry "result-op" (a different token), ads carry EC_*/ec_* classes or no
; class and ids from 3001 up.
items = //div[@id='content_left']/*[contains(concat(' ', normalize-space(@class), ' '), ' result ')][not(@id >= 3000)]
title = (.//h3)[1]
link = @mu || (.//h3//a/@href)[1]
abstract = (.//*[contains(@class, 'c-abstract') or contains(@class, 'content-right_') or contains(@class, 'summary-gap') or self::font[@size = '-1'][not(ancestor::h3)]])[1]
link_decode =
no_results = 抱歉没有找到 || 抱歉，没有找到与 || class="nors" || 没有找到该URL
verify.body = 百度安全验证 || verify.baidu.com/
verify.address = wappass.baidu.com || verify.baidu.com
redirect_prefix = http://www.baidu.com/link?url=

[360]
scheme = https
host = www.so.com
path_and_query = /s?ie=utf-8&q=
page_parameter = &pn=
page_offset = 0
page_factor = 1
encode_keyword = plain
user_agent = Mozilla/5.0 (Windows NT 10.0; Win64; x64) AppleWebKit/537.36 (KHTML, like Gecko) Chrome/146.0.0.0 Safari/537.36
headers = Accept: text/html,application/xhtml+xml,application/xml;q=0.9,image/avif,image/webp,image/apng,*/*;q=0.8,application/signed-exchange;v=b3;q=0.7 || Accept-Language: zh-CN,zh;q=0.9 || Accept-Encoding: gzip, deflate, br, zstd || Upgrade-Insecure-Requests: 1 || Sec-Fetch-Dest: document || Sec-Fetch-Mode: navigate || Sec-Fetch-Site: none || Sec-Fetch-User: ?1 || sec-ch-ua: "Chromium";v="146", "Not-A.Brand";v="24", "Google Chrome";v="146" || sec-ch-ua-mobile: ?0 || sec-ch-ua-platform: "Windows"
mode = xpath
scope.start = id="m-result" || class="result"
scope.end = id="side" || id="page"
; li.res-list in ul.result (#m-result in older pages); ads are li without that class
; (e_haosou) or outside the list (#e_idea_pp, div.spread ul#djbox).  The link is the
; heading's data-mdurl (real target) where it has one; otherwise the heading's href,
; except inside 360's own boxes (mohe) and for 360's own news feed (360kuai.com).
items = //ul[@id='m-result' or contains(concat(' ', normalize-space(@class), ' '), ' result ')]/li[contains(concat(' ', normalize-space(@class), ' '), ' res-list ')]
title = (.//h3)[1]
link = (.//h3//a/@data-mdurl)[1] || (.//h3//a[not(ancestor::*[@data-mohe-type or starts-with(@id, 'mohe-') or contains(concat(' ', normalize-space(@class), ' '), ' g-mohe ')])]/@href)[1][not(contains(., '360kuai.com'))]
abstract = (.//p[contains(@class, 'res-desc')] | .//div[contains(concat(' ', normalize-space(@class), ' '), ' res-rich ')]/div[normalize-space()])[1]
link_decode =
no_results = 抱歉，未找到和
verify.body = 访问异常
verify.address = qcaptcha.so.com
redirect_prefix =

[sogou]
scheme = https
host = www.sogou.com
path_and_query = /web?ie=utf8&query=
page_parameter = &page=
page_offset = 0
page_factor = 1
encode_keyword = plain
user_agent = Mozilla/5.0 (Windows NT 10.0; Win64; x64) AppleWebKit/537.36 (KHTML, like Gecko) Chrome/146.0.0.0 Safari/537.36
headers = Accept: text/html,application/xhtml+xml,application/xml;q=0.9,image/avif,image/webp,image/apng,*/*;q=0.8,application/signed-exchange;v=b3;q=0.7 || Accept-Language: zh-CN,zh;q=0.9 || Accept-Encoding: gzip, deflate, br, zstd || Upgrade-Insecure-Requests: 1 || Sec-Fetch-Dest: document || Sec-Fetch-Mode: navigate || Sec-Fetch-Site: none || Sec-Fetch-User: ?1 || sec-ch-ua: "Chromium";v="146", "Not-A.Brand";v="24", "Google Chrome";v="146" || sec-ch-ua-mobile: ?0 || sec-ch-ua-platform: "Windows"
mode = xpath
scope.start = class="results"
scope.end = id="right" || id="pagebar_container"
; div.rb (web results) and div.vrwrap (structured results) in div.results.  The link
; is the result's first data-url (real target, 2020s pages), else the heading's href
; when the result has no data-url at all; Sogou's own verticals (baike, weixin,
; zhihu, translate ... on *.sogou.com) give no link, except Sogou's /link? redirect.
items = //div[contains(concat(' ', normalize-space(@class), ' '), ' results ')]/div[contains(concat(' ', normalize-space(@class), ' '), ' vrwrap ') or contains(concat(' ', normalize-space(@class), ' '), ' rb ')]
title = (.//h3)[1]
link = (.//*[@data-url]/@data-url)[1][not(contains(concat('.', substring-before(concat(substring-after(., '//'), '/'), '/')), '.sogou.com')) or contains(., '.sogou.com/link?')] || (self::*[not(.//*[@data-url])]//h3//a/@href)[1][not(contains(concat('.', substring-before(concat(substring-after(., '//'), '/'), '/')), '.sogou.com')) or contains(., '.sogou.com/link?')]
abstract = (.//*[starts-with(@id, 'cacheresult_summary') or contains(@class, 'str_info') or contains(@class, 'text-layout')])[1]
link_decode =
no_results = id="noresult_part1_container" || id="noresult_frontbl_container"
verify.body = seccodeForm || seccodeInput
verify.address = /antispider
redirect_prefix =

[google]
scheme = https
host = www.google.com
path_and_query = /search?hl=zh-CN&q=
page_parameter = &start=
page_offset = -1
page_factor = 10
encode_keyword = plain
user_agent = Mozilla/5.0 (Windows NT 10.0; Win64; x64) AppleWebKit/537.36 (KHTML, like Gecko) Chrome/146.0.0.0 Safari/537.36
headers = Accept: text/html,application/xhtml+xml,application/xml;q=0.9,image/avif,image/webp,image/apng,*/*;q=0.8,application/signed-exchange;v=b3;q=0.7 || Accept-Language: zh-CN,zh;q=0.9 || Accept-Encoding: gzip, deflate, br, zstd || Upgrade-Insecure-Requests: 1 || Sec-Fetch-Dest: document || Sec-Fetch-Mode: navigate || Sec-Fetch-Site: none || Sec-Fetch-User: ?1 || sec-ch-ua: "Chromium";v="146", "Not-A.Brand";v="24", "Google Chrome";v="146" || sec-ch-ua-mobile: ?0 || sec-ch-ua-platform: "Windows"
mode = xpath
scope.start = id="rso" || id="ires"
scope.end = id="botstuff" || id="foot"
; The item is the result's heading link: h3 > a (2012-2018, h3.r) or a > h3 (2019 on),
; inside #rso / #ires, or inside a div.xpd block of the no-JavaScript layout.  Only
; links that leave Google (http..., /url?) count: the "Images for / News for" group
; headings point at /search? and ads at /aclk?.  Of "People also ask", only the
; first question's answer source is kept.  Links into Google's own search, images
; and maps (the local pack) are not results either, also when written absolute.
; Sitelinks are heading links too, laid out below their result's own heading: in a
; table (2012 to the 2020s) or a list (ul/li, role=list) inside the result's block.
; A heading link is left out when it sits in a table cell or list item of the result
; area whose table or list (or a block around it, within the area) comes after a
; heading; the organic list items of 2012 (ol > li.g) come after none.
items = //a[h3 or parent::h3][starts-with(@href, 'http') or starts-with(@href, '/url?')][not(contains(@href, '/aclk?'))][not((starts-with(substring-before(concat(substring-after(@href, '//'), '/'), '/'), 'www.google.') or starts-with(substring-before(concat(substring-after(@href, '//'), '/'), '/'), 'google.')) and (starts-with(substring-after(substring-after(@href, '//'), '/'), 'search') or starts-with(substring-after(substring-after(@href, '//'), '/'), 'images') or starts-with(substring-after(substring-after(@href, '//'), '/'), 'maps')) or contains(@href, '//maps.google.'))][ancestor::*[@id='rso' or @id='ires' or contains(concat(' ', normalize-space(@class), ' '), ' xpd ')]][not(ancestor::div[contains(@class, 'related-question-pair')][preceding::div[contains(@class, 'related-question-pair')]])][not(ancestor::*[self::td or self::li or @role='listitem'][ancestor::*[@id='rso' or @id='ires' or contains(concat(' ', normalize-space(@class), ' '), ' xpd ')]]/ancestor::*[preceding-sibling::*[descendant-or-self::h3]][ancestor::*[@id='rso' or @id='ires' or contains(concat(' ', normalize-space(@class), ' '), ' xpd ')]])]
title = (h3 | self::*[parent::h3])[1]
link = @href
abstract = (ancestor::*[@data-hveid or contains(concat(' ', normalize-space(@class), ' '), ' g ')][1]//*[@data-sncf = '1' or @class = 'st' or contains(@class, 'VwiC3b') or contains(@class, 'IsZvec')])[1]
link_decode = google_url
no_results = did not match any documents || 找不到和您查询的 || 没有找到和您查询的
verify.body = unusual traffic || 异常流量 || /httpservice/retry/enablejs
verify.address = /sorry/ || /httpservice/retry/enablejs
redirect_prefix =

[bing]
scheme = https
; cn.bing.com serves the same pages from China and ranks for Chinese users: host = cn.bing.com
host = www.bing.com
path_and_query = /search?q=
page_parameter = &first=
page_offset = -1
page_factor = 10
page_add = 1
encode_keyword = plain
user_agent = Mozilla/5.0 (Windows NT 10.0; Win64; x64) AppleWebKit/537.36 (KHTML, like Gecko) Chrome/146.0.0.0 Safari/537.36
headers = Accept: text/html,application/xhtml+xml,application/xml;q=0.9,image/avif,image/webp,image/apng,*/*;q=0.8,application/signed-exchange;v=b3;q=0.7 || Accept-Language: zh-CN,zh;q=0.9 || Accept-Encoding: gzip, deflate, br, zstd || Upgrade-Insecure-Requests: 1 || Sec-Fetch-Dest: document || Sec-Fetch-Mode: navigate || Sec-Fetch-Site: none || Sec-Fetch-User: ?1 || sec-ch-ua: "Chromium";v="146", "Not-A.Brand";v="24", "Google Chrome";v="146" || sec-ch-ua-mobile: ?0 || sec-ch-ua-platform: "Windows"
mode = xpath
scope.start = id="b_results" || class="sb_results"
scope.end = id="b_context" || id="b_footer"
; li.b_algo in ol#b_results (since the 2013 redesign); li.sa_wr in ul.sb_results before it.
; Ads are li.b_ad, Bing's answers li.b_ans, the pager li.b_pag: none is b_algo.
items = //ol[@id='b_results']/li[contains(concat(' ', normalize-space(@class), ' '), ' b_algo ')] | //ul[contains(concat(' ', normalize-space(@class), ' '), ' sb_results ')]/li[contains(concat(' ', normalize-space(@class), ' '), ' sa_wr ')]
title = (.//h2 | .//h3)[1]
link = (.//h2//a/@href | .//a[h2]/@href | .//h3//a/@href)[1]
abstract = (.//div[contains(@class, 'b_caption') or contains(@class, 'sa_mc')]//p | .//p[contains(@class, 'b_lineclamp') or contains(@class, 'b_algoSlug')])[1]
link_decode = bing_ck
no_results = class="b_no" || 没有与此相关的结果
verify.body = captcha_header || /challenge/verify
verify.address =
redirect_prefix =
)ini";

}  // namespace

// The text is parsed once, on the first call, into a function-local static that the language
// initialises once even across threads, and every later call returns the same table by reference.
const ProfileTable& current_profiles() {
  // Every line of the text applies; a line that did not would be a fault of this file, which the tests
  // catch (they read the text and expect no warning).
  static const ProfileTable profiles = [] {
    // Of the parse result, only its profiles are kept; any warnings it carries are dropped here.
    ProfileTable table = parse_profiles(kCurrentTable, builtin_marker_rows()).profiles;
    // Every entry of this table may fall back to reading results by page structure; main's
    // --no-fallback clears the flag on its copy of the active table, not on this one.
    for (EngineProfile& profile : table) profile.structure_fallback = true;
    return table;
  }();
  return profiles;
}

// The raw UTF-8 text as written above, unparsed and starting with the newline after the raw
// literal's opening; the literal has static storage, so the view stays valid for the whole
// program.
std::string_view current_table_text() { return kCurrentTable; }

}  // namespace vd
