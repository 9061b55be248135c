// Turns the bytes a terminal sends into the key model of the PC keyboard:
// a character code, or a zero followed by a scan code for extended keys.
#pragma once

#include <functional>
#include <vector>

namespace con {

// PC scan codes of the extended keys.
namespace scan {
constexpr int kHome = 71, kUp = 72, kPgUp = 73, kLeft = 75, kRight = 77, kEnd = 79, kDown = 80,
              kPgDn = 81, kIns = 82, kDel = 83, kF1 = 59, kF10 = 68, kF11 = 133, kF12 = 134;
}

// `next(timeoutMs)` gives the next byte, or -1 when none arrives within the
// timeout (a negative timeout waits for ever). Appends the decoded raw
// characters of one key (zero, one or two of them) to `out`.
void DecodeKey(const std::function<int(int)>& next, std::vector<int>& out);

}  // namespace con
