// The text of an elapsed time.
#pragma once

#include <cstdint>
#include <string>

namespace vd {

// "999 毫秒", "1.23 秒", "1.5 分", "1 天", ... (GBK): the largest unit under which the value stays below
// the unit's limit, rounded to 2 places, halves away from zero. A negative count stays in milliseconds.
std::string format_elapsed(std::int64_t milliseconds);

}  // namespace vd
