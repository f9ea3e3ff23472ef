// An XPath 1.0 expression of an engine table, compiled once when the table is made or read, and shared
// by every copy of the table that holds it.
//
// The source is GBK, as every text of the tables; the compiled form is libxml2's and stays inside
// structured_page.cpp. A compiled expression is never changed after compiling, so any thread may use it.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "system/result.h"

namespace vd {

struct CompiledXPath;

class XPathExpression {
 public:
  XPathExpression() = default;

  // The compiled expression; an error (invalid) with libxml2's reason (UTF-8, one line) when the text is
  // not an XPath 1.0 expression. An empty source compiles to the empty expression.
  static Result<XPathExpression> compile(std::string_view source);

  const std::string& source() const { return source_; }
  bool empty() const { return compiled_ == nullptr; }
  const CompiledXPath* compiled() const { return compiled_.get(); }

  // Two expressions are the same when their texts are.
  bool operator==(const XPathExpression& other) const { return source_ == other.source_; }

 private:
  std::string source_;
  std::shared_ptr<const CompiledXPath> compiled_;
};

// Expressions tried in order; the first that gives a non-empty value wins.
using XPathAlternatives = std::vector<XPathExpression>;

}  // namespace vd
