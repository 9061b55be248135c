// West's possible lengths as a set of numbers 0..13 (bit k for k cards), and
// its text: one number ("3"), a range ("2-4"), a list ("1,3,5", ranges
// allowed in it), "odd" or "even".
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

inline constexpr std::uint16_t kOddLengths = 0x2AAA;   // 1, 3, ..., 13
inline constexpr std::uint16_t kEvenLengths = 0x1555;  // 0, 2, ..., 12

// False (and the set untouched) for a text that is not such a set.
bool ParseLengthSet(std::string_view text, std::uint16_t& lengths);
// The shortest of those forms; "" for the empty set.
std::string LengthSetText(std::uint16_t lengths);
