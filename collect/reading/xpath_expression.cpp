#include "collect/reading/xpath_expression.h"

#include <mutex>

#include "collect/reading/libxml_support.h"
#include "text/encoding.h"

namespace vd {

namespace {

void ignore_message(void*, const char*, ...) {}
void ignore_error(void*, xmlErrorPtr) {}

// The reason libxml2 gave for its last error, one line; `fallback` when it gave none.
std::string last_error_reason(const char* fallback) {
  const xmlError* last = xmlGetLastError();
  std::string reason = last != nullptr && last->message != nullptr ? last->message : fallback;
  while (!reason.empty() && (reason.back() == '\n' || reason.back() == ' ')) reason.pop_back();
  xmlResetLastError();
  return reason;
}

// Empty when the expression evaluates on an empty document without an XPath error.
std::string trial_error(xmlXPathCompExprPtr expression) {
  static constexpr char kEmpty[] = "<html></html>";
  XmlDocument document(htmlReadMemory(kEmpty, sizeof kEmpty - 1, nullptr, "UTF-8",
                                      HTML_PARSE_RECOVER | HTML_PARSE_NOERROR | HTML_PARSE_NOWARNING));
  if (!document) return {};
  XPathContext context(xmlXPathNewContext(document.get()));
  if (!context) return {};
  xmlResetLastError();
  XPathObject result(xmlXPathCompiledEval(expression, context.get()));
  if (result) return {};
  return last_error_reason("the expression cannot be evaluated");
}

}  // namespace

void libxml_ready() {
  static std::once_flag once;
  std::call_once(once, [] { xmlInitParser(); });
  thread_local bool silenced = false;
  if (!silenced) {
    xmlSetGenericErrorFunc(nullptr, ignore_message);
    xmlSetStructuredErrorFunc(nullptr, ignore_error);
    silenced = true;
  }
}

Result<XPathExpression> XPathExpression::compile(std::string_view source) {
  XPathExpression expression;
  expression.source_ = source;
  if (source.empty()) return expression;
  libxml_ready();
  xmlResetLastError();
  const std::string utf8 = gbk_to_utf8(source);
  auto compiled =
      std::make_shared<CompiledXPath>(xmlXPathCompile(reinterpret_cast<const xmlChar*>(utf8.c_str())));
  if (compiled->expression == nullptr) {
    return {ErrorCode::invalid, last_error_reason("not an XPath expression")};
  }
  // libxml2 leaves some faults to the evaluation (an unknown function, a call left open): one trial on
  // an empty document finds them now rather than on every page.
  if (std::string reason = trial_error(compiled->expression); !reason.empty())
    return {ErrorCode::invalid, std::move(reason)};
  expression.compiled_ = std::move(compiled);
  return expression;
}

}  // namespace vd
