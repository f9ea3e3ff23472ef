// libxml2 inside the collection engine: its one-time set-up, and one owner for each of its objects.
// Not part of the engine's interface; included by the files that call libxml2.
#pragma once

#include <libxml/HTMLparser.h>
#include <libxml/xpath.h>
#include <libxml/xpathInternals.h>

#include <memory>
#include <utility>

#include "collect/reading/xpath_expression.h"
#include "system/result.h"

namespace vd {

// Owns one compiled expression. Movable, not copyable: a copy would free the expression twice.
struct CompiledXPath {
  xmlXPathCompExprPtr expression = nullptr;

  CompiledXPath() = default;
  explicit CompiledXPath(xmlXPathCompExprPtr compiled) : expression(compiled) {}
  CompiledXPath(CompiledXPath&& other) noexcept : expression(std::exchange(other.expression, nullptr)) {}
  CompiledXPath& operator=(CompiledXPath&& other) noexcept {
    if (this != &other) {
      xmlXPathFreeCompExpr(expression);
      expression = std::exchange(other.expression, nullptr);
    }
    return *this;
  }
  CompiledXPath(const CompiledXPath&) = delete;
  CompiledXPath& operator=(const CompiledXPath&) = delete;
  ~CompiledXPath() { xmlXPathFreeCompExpr(expression); }
};

// Sets libxml2 up once per process and silences its messages once per thread (its error handlers are
// kept per thread). Call before any other libxml2 call on a thread.
void libxml_ready();

struct DocFree {
  void operator()(xmlDoc* doc) const { xmlFreeDoc(doc); }
};
struct ContextFree {
  void operator()(xmlXPathContext* context) const { xmlXPathFreeContext(context); }
};
struct ObjectFree {
  void operator()(xmlXPathObject* object) const { xmlXPathFreeObject(object); }
};
struct CharsFree {
  void operator()(xmlChar* chars) const { xmlFree(chars); }
};
using XmlDocument = std::unique_ptr<xmlDoc, DocFree>;
using XPathContext = std::unique_ptr<xmlXPathContext, ContextFree>;
using XPathObject = std::unique_ptr<xmlXPathObject, ObjectFree>;
using XmlChars = std::unique_ptr<xmlChar, CharsFree>;

// The page's tree as htmlCtxtReadMemory builds it with options, unless it would hold more nodes than a
// result page ever has (elements, attributes, texts, comments; some ten thousand on real pages, 600,000
// at most here): then the error too_large and no tree. Bounds what a hostile page of empty elements
// costs. A tree libxml2 does not build is no error: the value is then null.
Result<XmlDocument> read_bounded(std::string_view part, const char* address, const char* encoding,
                                 int options);

}  // namespace vd
