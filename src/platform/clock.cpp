/*
 * Converts the system time to local time, turning the C library's year and month offsets into
 * calendar numbers.
 */
#include "platform/clock.h"

#include <ctime>

namespace sysclock {
DateTime Now() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  return DateTime{local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_wday,
                  local.tm_hour, local.tm_min, local.tm_sec};
}

}  // namespace sysclock
