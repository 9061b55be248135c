#include "layouts/layout_table.h"

#include <cstdio>
#include <string>

#include "cards/deal.h"

namespace {

constexpr int kBright = 15;  // white
constexpr int kDim = 8;      // dark grey

// The cards shown so far as two masks, so that a layout is tested with two
// bit operations instead of a walk over both texts.
struct ShownCards {
  LayoutMask west = 0;  // bits that must be set
  LayoutMask east = 0;  // bits that must be clear
  bool possible = true;  // false when a shown card is no unknown card at all
};

void AddShown(const std::string& text, LayoutMask& bits, bool& possible) {
  for (char c : text) {
    if (c == '-') continue;
    const std::uint16_t bit = CardBit(c);
    // A card that is not among the unknown cards lies with neither defender
    // under any mask.
    if (bit == 0)
      possible = false;
    else
      bits = static_cast<LayoutMask>(bits | bit);
  }
}

ShownCards CurrentShown() {
  std::string west, east;
  KnownCardTexts(west, east);
  ShownCards shown;
  AddShown(west, shown.west, shown.possible);
  AddShown(east, shown.east, shown.possible);
  return shown;
}

bool Fits(const ShownCards& shown, LayoutMask mask) {
  return shown.possible && (mask & shown.west) == shown.west && (mask & shown.east) == 0;
}

bool ClassFits(const ShownCards& shown, LayoutMask mask, char limit) {
  LayoutMask member = mask;
  do {
    member = NextInClass(member, limit);
    if (Fits(shown, member)) return true;
  } while (member != mask);
  return false;
}

std::uint8_t ValueOfClass(const ShownCards& shown, LayoutMask mask, LayoutList list, char limit,
                          bool onlyConsistent) {
  const LayoutMask first = ClassFirst(mask, limit);
  std::uint8_t value = kClassEmpty;
  bool seen = false;
  for (const LayoutNode* node = list; node; node = node->next) {
    if (ClassFirst(node->mask, limit) != first) continue;
    if (onlyConsistent && !Fits(shown, node->mask)) continue;
    if (!seen) {
      value = node->value;
      seen = true;
    } else if (node->value != value) {
      return kClassMixed;
    }
  }
  return value;
}

bool Present(const LineTableArray& lines, char letter) { return LineOf(lines, letter) != nullptr; }

}  // namespace

bool ConsistentWithShown(LayoutMask mask) { return Fits(CurrentShown(), mask); }

std::int32_t ConsistentWeight() {
  const ShownCards shown = CurrentShown();
  std::int32_t sum = 0;
  const std::uint32_t count = LayoutCount();
  for (std::uint32_t mask = 0; mask < count; ++mask) {
    const auto m = static_cast<LayoutMask>(mask);
    if (Fits(shown, m)) sum += LayoutWeight(m);
  }
  return sum;
}

bool ClassConsistent(LayoutMask mask, char limit) { return ClassFits(CurrentShown(), mask, limit); }

bool AnyClassConsistent(LayoutMask mask, char limit, int count) {
  const ShownCards shown = CurrentShown();
  bool result = false;
  LayoutMask c = mask;
  for (int tested = 0; tested < count; ++tested) {
    result = ClassFits(shown, c, limit);
    if (result) break;
    c = NextClass(c, limit);
    if (c == 0) break;
  }
  return result;
}

std::int32_t ClassWeight(LayoutMask mask, char limit) {
  const LayoutMask first = ClassFirst(mask, limit);
  std::int32_t sum = 0;
  LayoutMask member = first;
  do {
    sum += LayoutWeight(member);
    member = NextInClass(member, limit);
  } while (member != first);
  return sum;
}

std::uint8_t ClassValue(LayoutMask mask, LayoutList list, char limit, bool onlyConsistent) {
  return ValueOfClass(CurrentShown(), mask, list, limit, onlyConsistent);
}

char ValueChar(std::uint8_t value) {
  if (value == kClassEmpty) return '.';
  if (value == kClassMixed) return '?';
  return static_cast<char>('0' + value % 10);
}

void WriteClassRow(TextOut& output, LayoutMask mask, char limit, const LineTableArray& lines,
                   char firstLetter, int maxColumns, const Strategy* highlight) {
  const ShownCards shown = CurrentShown();
  const bool fits = ClassFits(shown, mask, limit);
  output.SetColour(highlight == nullptr || fits ? kBright : kDim);
  output.Write(ClassText(mask, 15, limit));

  // 100 times a class weight stays far inside 32 bits (below 125,000,000).
  const std::int32_t hundredfold = 100 * ClassWeight(mask, limit);
  const std::int32_t total = TotalWeight();
  const double percent = total != 0 ? static_cast<double>(hundredfold) / total : 0.0;
  char number[32];
  std::snprintf(number, sizeof number, "%8.4f", percent);
  output.Write(number);
  output.Write("% ");

  int cells = 0;
  for (char letter = firstLetter < 'A' ? 'A' : firstLetter; letter <= 'Z' && cells < maxColumns;
       ++letter) {
    const Strategy* line = LineOf(lines, letter);
    if (line == nullptr) continue;
    output.SetColour(highlight == nullptr || (line == highlight && fits) ? kBright : kDim);
    const char cell = ValueChar(ValueOfClass(shown, mask, LayoutsOf(*line), limit, fits));
    output.Write(std::string_view(&cell, 1));
    ++cells;
  }
}

void WriteLayoutTable(TextOut& output, const LineTableArray& lines, char firstLetter, int maxColumns,
                      const Strategy* highlight, LayoutMask startMask, char limit, int maxRows) {
  output.SetColour(kBright);
  output.Write("West   - East     prob.  ");
  int written = 0;
  for (char letter = firstLetter < 'A' ? 'A' : firstLetter; letter <= 'Z' && written < maxColumns;
       ++letter) {
    if (!Present(lines, letter)) continue;
    output.Write(std::string_view(&letter, 1));
    ++written;
  }

  LayoutMask c = ClassFirst(startMask, limit);
  int rows = 0;
  do {
    output.WriteLn();
    WriteClassRow(output, c, limit, lines, firstLetter, maxColumns, highlight);
    ++rows;
    c = NextClass(c, limit);
  } while (rows < maxRows && c != 0);
}
