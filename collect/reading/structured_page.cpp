#include "collect/reading/structured_page.h"

#include <array>
#include <limits>
#include <memory>

#include "collect/reading/libxml_support.h"
#include "text/encoding.h"
#include "web/page_charset.h"
#include "web/url_reference.h"

namespace vd {

namespace {

// Nodes (elements, their attributes, texts, comments) the tree of one page may hold. Real result pages
// have up to some ten thousand; a node costs libxml2 about 150 bytes, so a hostile page of empty
// elements stops near 90 MB of tree instead of growing to 60 times its own size.
constexpr std::size_t kNodeBound = 600'000;

// The count of the parse under way on this thread, and the tree builder's own callbacks.
struct NodeCount {
  std::size_t nodes = 0;
  bool over = false;
  htmlParserCtxt* context = nullptr;
  startElementSAXFunc start_element = nullptr;
  charactersSAXFunc characters = nullptr;
  commentSAXFunc comment = nullptr;
  cdataBlockSAXFunc cdata = nullptr;
  processingInstructionSAXFunc instruction = nullptr;
};
thread_local NodeCount* counting = nullptr;

// Counts nodes about to be built; false (and the parse stopped) once the bound is passed.
bool room_for(std::size_t nodes) {
  NodeCount& count = *counting;
  count.nodes += nodes;
  if (count.nodes <= kNodeBound) return true;
  if (!count.over) xmlStopParser(count.context);
  count.over = true;
  return false;
}

void on_start_element(void* context, const xmlChar* name, const xmlChar** attributes) {
  std::size_t nodes = 1;
  for (int i = 0; attributes != nullptr && attributes[i] != nullptr; i += 2) ++nodes;
  if (room_for(nodes)) counting->start_element(context, name, attributes);
}
void on_characters(void* context, const xmlChar* text, int length) {
  if (room_for(1)) counting->characters(context, text, length);
}
void on_comment(void* context, const xmlChar* text) {
  if (room_for(1)) counting->comment(context, text);
}
void on_cdata(void* context, const xmlChar* text, int length) {
  if (room_for(1)) counting->cdata(context, text, length);
}
void on_instruction(void* context, const xmlChar* target, const xmlChar* data) {
  if (room_for(1)) counting->instruction(context, target, data);
}

struct ParserFree {
  void operator()(htmlParserCtxt* context) const { htmlFreeParserCtxt(context); }
};

}  // namespace

Result<XmlDocument> read_bounded(std::string_view part, const char* address, const char* encoding,
                                 int options) {
  const std::unique_ptr<htmlParserCtxt, ParserFree> context(htmlNewParserCtxt());
  if (!context || context->sax == nullptr) return XmlDocument();
  NodeCount count;
  count.context = context.get();
  xmlSAXHandler& sax = *context->sax;
  count.start_element = sax.startElement;
  count.characters = sax.characters;
  count.comment = sax.comment;
  count.cdata = sax.cdataBlock;
  count.instruction = sax.processingInstruction;
  if (count.start_element) sax.startElement = on_start_element;
  if (count.characters) sax.characters = on_characters;
  if (count.comment) sax.comment = on_comment;
  if (count.cdata) sax.cdataBlock = on_cdata;
  if (count.instruction) sax.processingInstruction = on_instruction;
  counting = &count;
  XmlDocument document(htmlCtxtReadMemory(context.get(), part.data(), static_cast<int>(part.size()), address,
                                          encoding, options));
  counting = nullptr;
  if (count.over) return {ErrorCode::too_large, "more nodes than a result page has"};
  return document;
}

namespace {

// The string value of an XPath result: a node set's first node, else the result cast to a string.
std::string string_value(xmlXPathObject* object) {
  if (object == nullptr) return {};
  XmlChars chars;
  if (object->type == XPATH_NODESET) {
    if (object->nodesetval == nullptr || object->nodesetval->nodeNr == 0) return {};
    chars.reset(xmlXPathCastNodeToString(object->nodesetval->nodeTab[0]));
  } else {
    chars.reset(xmlXPathCastToString(object));
  }
  return chars ? std::string(reinterpret_cast<const char*>(chars.get())) : std::string();
}

// libxml2 stops an evaluation that would pass the limit and leaves the count at the limit.
bool out_of_steps(const xmlXPathContext& context) {
  return context.opLimit != 0 && context.opCount >= context.opLimit;
}

std::string evaluate_text(const XPathExpression& expression, xmlXPathContext* context, xmlNode* item) {
  if (expression.empty()) return {};
  context->node = item;
  XPathObject result(xmlXPathCompiledEval(expression.compiled()->expression, context));
  return string_value(result.get());
}

}  // namespace

// Runs of white space (ASCII, no-break and ideographic spaces) become one blank, and characters that
// have no width (and no GBK form) go; leading and trailing blanks go too. UTF-8 in and out.
std::string plain_text(std::string_view utf8) {
  std::string text;
  text.reserve(utf8.size());
  bool blank_pending = false;
  for (std::size_t i = 0; i < utf8.size();) {
    const unsigned char c = static_cast<unsigned char>(utf8[i]);
    std::size_t width = 1;
    bool blank = c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
    bool dropped = false;
    if (c == 0xC2 && i + 1 < utf8.size() && static_cast<unsigned char>(utf8[i + 1]) == 0xA0) {
      width = 2;
      blank = true;
    } else if (c == 0xE2 || c == 0xE3 || c == 0xEF) {
      const std::string_view three = utf8.substr(i, 3);
      blank = three == "\xE3\x80\x80";  // U+3000
      dropped = three == "\xE2\x80\x8B" || three == "\xE2\x80\x8C" || three == "\xE2\x80\x8D" ||
                three == "\xE2\x81\xA0" || three == "\xEF\xBB\xBF";  // U+200B-D, U+2060, U+FEFF
      if (blank || dropped) width = 3;
    }
    if (blank) {
      blank_pending = !text.empty();
    } else if (!dropped) {
      if (blank_pending) text += ' ';
      blank_pending = false;
      text.append(utf8.substr(i, width));
    }
    i += width;
  }
  return text;
}

// The charset name libxml2 is told; GB18030 reads GBK and GB2312 pages alike.
const char* parser_encoding(std::string_view charset, std::string_view bytes) {
  if (charset.empty()) return page_is_utf8({}, bytes) ? "UTF-8" : "GB18030";
  if (is_utf8_label(charset)) return "UTF-8";
  if (charset == "gbk" || charset == "gb2312" || charset == "gb18030" || charset == "x-gbk" ||
      charset == "cp936" || charset == "windows-936")
    return "GB18030";
  if (charset == "big5" || charset == "big5-hkscs") return "BIG5";
  return nullptr;  // what the parser makes of the page itself
}

namespace {

char ascii_lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; }

// The scope texts are looked for in the whole page before it is parsed, so the search skips ahead by up
// to the text's length at each step (Horspool's rule over ASCII-folded bytes).
std::size_t find_ignoring_case(std::string_view text, std::string_view part, std::size_t from) {
  const std::size_t length = part.size();
  if (length == 0 || from > text.size() || text.size() - from < length) return std::string_view::npos;
  std::array<std::size_t, 256> skip;
  skip.fill(length);
  for (std::size_t i = 0; i + 1 < length; ++i) {
    const auto folded = static_cast<unsigned char>(ascii_lower(part[i]));
    skip[folded] = skip[static_cast<unsigned char>(folded >= 'a' && folded <= 'z' ? folded - 32 : folded)] =
        length - 1 - i;
  }
  for (std::size_t at = from; at + length <= text.size();) {
    std::size_t i = length;
    while (i > 0 && ascii_lower(text[at + i - 1]) == ascii_lower(part[i - 1])) --i;
    if (i == 0) return at;
    at += skip[static_cast<unsigned char>(text[at + length - 1])];
  }
  return std::string_view::npos;
}

// The "<" that opens the tag holding the byte at `at`; `at` itself when there is none.
std::size_t tag_start(std::string_view page, std::size_t at) {
  const std::size_t open = page.rfind('<', at);
  return open == std::string_view::npos ? at : open;
}

}  // namespace

std::string_view scoped_part(const MarkerAlternatives& scope, std::string_view page) {
  for (const MarkerPair& pair : scope) {
    const std::size_t start = find_ignoring_case(page, pair.start, 0);
    if (start == std::string_view::npos) continue;
    const std::size_t begin = tag_start(page, start);
    const std::size_t end = find_ignoring_case(page, pair.end, start + pair.start.size());
    if (end == std::string_view::npos) return page.substr(begin);
    return page.substr(begin, tag_start(page, end) - begin);
  }
  return page;
}

Result<StructuredReading> read_structured_items(const StructureRules& rules, const PageSource& page,
                                                unsigned long step_budget) {
  StructuredReading reading;
  if (rules.items.empty() || page.bytes.empty()) return reading;
  libxml_ready();
  const std::string_view part = scoped_part(rules.scope, page.bytes);
  if (part.size() > static_cast<std::size_t>(std::numeric_limits<int>::max())) return reading;
  const std::string address =
      page.text == TextEncoding::utf8 ? std::string(page.address) : gbk_to_utf8(page.address);
  const Result<XmlDocument> document =
      read_bounded(part, address.c_str(), parser_encoding(page.charset, part),
                   HTML_PARSE_RECOVER | HTML_PARSE_NOERROR | HTML_PARSE_NOWARNING | HTML_PARSE_NONET |
                       HTML_PARSE_COMPACT | HTML_PARSE_IGNORE_ENC);
  if (document.code() == ErrorCode::too_large) return {ErrorCode::too_large, document.message()};
  if (!*document) return reading;
  XPathContext context(xmlXPathNewContext(document->get()));
  if (!context) return reading;
  context->opLimit = step_budget;
  const StructuredReading over_budget{{}, true};
  XPathObject found(xmlXPathCompiledEval(rules.items.compiled()->expression, context.get()));
  if (out_of_steps(*context)) return over_budget;
  if (!found || found->type != XPATH_NODESET || found->nodesetval == nullptr) return reading;
  const xmlNodeSet& nodes = *found->nodesetval;
  for (int i = 0; i < nodes.nodeNr; ++i) {
    xmlNode* node = nodes.nodeTab[i];
    std::string link;
    for (const XPathExpression& expression : rules.link) {
      link = cleaned_address(evaluate_text(expression, context.get(), node));
      if (!link.empty() || out_of_steps(*context)) break;
    }
    if (out_of_steps(*context)) return over_budget;
    if (link.empty()) continue;
    StructuredItem item;
    const auto out = [&page](std::string utf8) {
      return page.text == TextEncoding::utf8 ? utf8 : utf8_to_gbk(utf8);
    };
    item.link = out(resolve_reference(address, link));
    item.title = out(plain_text(evaluate_text(rules.title, context.get(), node)));
    item.abstract = out(plain_text(evaluate_text(rules.abstract, context.get(), node)));
    // A title or summary cut short by the budget would be written as if whole.
    if (out_of_steps(*context)) return over_budget;
    reading.items.push_back(std::move(item));
  }
  return reading;
}

}  // namespace vd
