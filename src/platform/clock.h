// The system date and time of day.
#pragma once

namespace sysclock {

struct DateTime {
  int year = 0, month = 0, day = 0;
  int dayOfWeek = 0;  // 0 Sunday .. 6 Saturday
  int hour = 0, minute = 0, second = 0;
};

DateTime Now();
// What gives the time: Now, or a fixed time in tests.
using Clock = DateTime (*)();

}  // namespace sysclock
