/*
 * Converts between a text such as "2-4,7" and a set of lengths 0 to 13, held as one bit per
 * length. Parsing and printing share the words odd and even and the same range notation, so the
 * text printed for a nonempty set within 0 to 13 parses back to it.
 */
#include "layouts/length_set.h"

#include <cctype>

namespace {

constexpr int kMaxLength = 13;

// The limit of two characters keeps value below 100; a leading zero is accepted.
bool ParseLength(std::string_view text, int& value) {
  if (text.empty() || text.size() > 2) return false;
  value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
    value = value * 10 + (c - '0');
  }
  return value <= kMaxLength;
}

std::string Lower(std::string_view text) {
  std::string lower;
  for (char c : text) lower += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return lower;
}

}  // namespace

// Writes lengths only on success. An empty item fails, so empty text and a trailing comma are
// refused; overlapping ranges simply merge.
bool ParseLengthSet(std::string_view text, std::uint16_t& lengths) {
  const std::string word = Lower(text);
  if (word == "odd") {
    lengths = kOddLengths;
    return true;
  }
  if (word == "even") {
    lengths = kEvenLengths;
    return true;
  }
  std::uint16_t set = 0;
  std::string_view rest = text;
  for (;;) {
    const std::size_t comma = rest.find(',');
    const std::string_view item = rest.substr(0, comma);
    const std::size_t dash = item.find('-');
    int low = 0, high = 0;
    if (dash == std::string_view::npos) {
      if (!ParseLength(item, low)) return false;
      high = low;
    } else if (!ParseLength(item.substr(0, dash), low) ||
               !ParseLength(item.substr(dash + 1), high) || low > high) {
      return false;
    }
    for (int k = low; k <= high; ++k) set = static_cast<std::uint16_t>(set | (1u << k));
    if (comma == std::string_view::npos) break;
    rest = rest.substr(comma + 1);
  }
  lengths = set;
  return true;
}

std::string LengthSetText(std::uint16_t lengths) {
  if (lengths == kOddLengths) return "odd";
  if (lengths == kEvenLengths) return "even";
  std::string text;
  for (int k = 0; k <= kMaxLength; ++k) {
    if (!((lengths >> k) & 1u)) continue;
    int end = k;
    while (end < kMaxLength && ((lengths >> (end + 1)) & 1u)) ++end;
    if (!text.empty()) text += ',';
    text += std::to_string(k);
    if (end > k) text += "-" + std::to_string(end);
    // Resumes after the run: for bits 2, 3, 4 and 7, k jumps from 2 to 4.
    k = end;
  }
  return text;
}
