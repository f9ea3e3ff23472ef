// libxml2 inside the collection engine: its one-time set-up, and one owner for each of its objects.
// Not part of the engine's interface; included by the files that call libxml2.
#pragma once

#include <libxml/HTMLparser.h>
#include <libxml/xpath.h>
#include <libxml/xpathInternals.h>

#include <memory>

#include "collect/reading/xpath_expression.h"

namespace vd {

struct CompiledXPath {
  xmlXPathCompExprPtr expression = nullptr;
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

}  // namespace vd
