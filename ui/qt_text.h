// Conversions between the system's GBK text and Qt's UTF-16 strings, at the window's edge.
#pragma once

#include <QString>
#include <string>
#include <string_view>

#include "text/encoding.h"

namespace vd {

// Extended GBK (a keyword or title of a UTF-8 run in a status text) reads back whole.
inline QString gbk_to_qstring(std::string_view gbk) {
  if (gbk.find('\0') == std::string_view::npos) {
    const std::string utf8 = gbk_extended_to_utf8(gbk);
    return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
  }
  std::u16string utf16 = gbk_to_utf16(gbk);
  return QString::fromUtf16(utf16.data(), static_cast<qsizetype>(utf16.size()));
}

inline std::string qstring_to_gbk(const QString& text) {
  return utf16_to_gbk(std::u16string_view(reinterpret_cast<const char16_t*>(text.utf16()),
                                          static_cast<std::size_t>(text.size())));
}

// Extended GBK: GBK for what GBK has, so that text stays byte for byte what qstring_to_gbk gives, and
// GB18030's four-byte sequences for the rest, which gbk_to_qstring reads back.
inline std::string qstring_to_extended_gbk(const QString& text) {
  return utf8_to_gbk_extended(text.toStdString());
}

}  // namespace vd
