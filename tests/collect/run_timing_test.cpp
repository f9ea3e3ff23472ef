/*
 * Checks that format_elapsed picks its unit from the raw milliseconds first and only then rounds
 * to two decimals.
 */
#include "collect/run/run_timing.h"

#include <gtest/gtest.h>

#include "text/gbk_literal.h"

namespace vd {
namespace {

using namespace vd::literals;

TEST(FormatElapsed, UnitIsChosenBeforeRounding) {
  constexpr std::int64_t kMinute = 60'000, kDay = 24 * 60 * kMinute;
  // For example, 59,999 ms is under a minute, so it is shown in seconds and rounds to "60 秒"
  // instead of "1 分". The cases treat a month as 30 days and a year as 360 days, and negative
  // values stay in milliseconds.
  const std::pair<std::int64_t, std::string> cases[] = {
      {0, "0 毫秒"_gbk},
      {999, "999 毫秒"_gbk},
      {1000, "1 秒"_gbk},
      {1234, "1.23 秒"_gbk},
      {1235, "1.24 秒"_gbk},
      {kMinute - 1, "60 秒"_gbk},
      {kMinute, "1 分"_gbk},
      {kMinute * 3 / 2, "1.5 分"_gbk},
      {60 * kMinute, "1 时"_gbk},
      {kDay, "1 天"_gbk},
      {30 * kDay, "1 月"_gbk},
      {360 * kDay, "1 年"_gbk},
      {720 * kDay, "2 年"_gbk},
      {-5, "-5 毫秒"_gbk},
      {-100000, "-100000 毫秒"_gbk},
  };
  for (const auto& [ms, text] : cases) {
    EXPECT_EQ(format_elapsed(ms), text) << ms;
  }
}

}  // namespace
}  // namespace vd
