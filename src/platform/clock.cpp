#include "platform/clock.h"

#include <ctime>

namespace sysclock {
namespace {
bool g_fixed = false;
DateTime g_fixedValue;
}  // namespace

DateTime Now() {
  if (g_fixed) return g_fixedValue;
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  return DateTime{local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_wday,
                  local.tm_hour, local.tm_min, local.tm_sec};
}

void SetFixed(const DateTime& fixed) {
  g_fixed = true;
  g_fixedValue = fixed;
}

void UseSystemClock() { g_fixed = false; }

}  // namespace sysclock
