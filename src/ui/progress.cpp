#include "ui/progress.h"

#include <algorithm>

#include "platform/console.h"

namespace {

void WriteFlushed(const char* text) {
  con::Write(text);
  con::Flush();
}

// Writes a count right-aligned in four characters; gives the characters
// written, more than four for a count above 9999.
int WriteCount(long value) {
  con::WriteInt(value, 4);
  con::Flush();
  int width = 1;
  for (long rest = value; rest >= 10 || rest <= -10; rest /= 10) ++width;
  if (value < 0) ++width;
  return width > 4 ? width : 4;
}

// Backspaces, spaces and backspaces over the last `width` characters.
void EraseBack(int width) {
  char text[3 * 32 + 1];
  width = std::min(width, 32);
  char* at = text;
  for (const char c : {'\b', ' ', '\b'})
    for (int i = 0; i < width; ++i) *at++ = c;
  *at = '\0';
  WriteFlushed(text);
}

}  // namespace

void ConsoleCrossProgress::Started(std::uint64_t rows, std::uint64_t columns) {
  shown_ = rows * columns >= 10;
  if (!shown_) return;
  // The sizes take four characters each, up to 9999: the display is erased
  // as wide as it was written.
  WriteFlushed("(");
  sizesWidth_ = 1 + WriteCount(static_cast<long>(rows));
  WriteFlushed("x");
  sizesWidth_ += 1 + WriteCount(static_cast<long>(columns));
  WriteFlushed(")");
  ++sizesWidth_;
}

void ConsoleCrossProgress::RowStarted(std::uint64_t row) {
  if (shown_) counterWidth_ = WriteCount(static_cast<long>(row));
}

void ConsoleCrossProgress::RowDone() {
  if (shown_) EraseBack(counterWidth_);
}

void ConsoleCrossProgress::Finished() {
  if (shown_) EraseBack(sizesWidth_);
  shown_ = false;
}
