#include "platform/key_decoder.h"

#include <algorithm>
#include <utility>

namespace con {
namespace {

constexpr int kEsc = 27;
constexpr int kEscapeWaitMs = 40;  // a lone Esc is told from a sequence by this pause
// No key has a larger number; saturating there keeps a long run of digits
// from overflowing.
constexpr int kParameterLimit = 9999;

void Extended(std::vector<int>& out, int scanCode) {
  out.push_back(0);
  out.push_back(scanCode);
}

int ScanForFinal(int final) {
  switch (final) {
    case 'A': return scan::kUp;
    case 'B': return scan::kDown;
    case 'C': return scan::kRight;
    case 'D': return scan::kLeft;
    case 'H': return scan::kHome;
    case 'F': return scan::kEnd;
    case 'P': return scan::kF1;
    case 'Q': return scan::kF1 + 1;
    case 'R': return scan::kF1 + 2;
    case 'S': return scan::kF1 + 3;
    default: return 0;
  }
}

int ScanForTilde(int number) {
  switch (number) {
    case 1: case 7: return scan::kHome;
    case 2: return scan::kIns;
    case 3: return scan::kDel;
    case 4: case 8: return scan::kEnd;
    case 5: return scan::kPgUp;
    case 6: return scan::kPgDn;
    case 11: case 12: case 13: case 14: case 15: return scan::kF1 + number - 11;
    case 17: case 18: case 19: case 20: case 21: return scan::kF1 + 5 + number - 17;
    case 23: return scan::kF11;
    case 24: return scan::kF12;
    default: return 0;
  }
}

// Parameter and intermediate bytes: the sequence goes on after them.
bool ContinuesSequence(int b) { return b >= 0x20 && b <= 0x3F; }
bool EndsSequence(int b) { return b >= 0x40 && b <= 0x7E; }

int WithDigit(int number, int digit) {
  return std::min((number < 0 ? 0 : number) * 10 + digit, kParameterLimit);
}

void DecodeOrdinary(int b, std::vector<int>& out) {
  if (b == 127 || b == 8) {
    out.push_back(8);
    return;
  }
  if (b == '\r' || b == '\n') {
    out.push_back(13);
    return;
  }
  if (b == 0) return;  // Ctrl+Space would look like an extended prefix
  // Bytes of a non-ASCII character (UTF-8) have no key in this program, and
  // passed on they would read as extended key codes (0xD0 is Down).
  if (b >= 0x80) return;
  out.push_back(b);
}

}  // namespace

void KeyDecoder::Decode(const ByteSource& next, std::vector<int>& out) {
  const int b = held_ >= 0 ? std::exchange(held_, -1) : next(-1);
  if (b < 0) return;
  if (b == kEsc)
    DecodeAfterEsc(next, out);
  else
    DecodeOrdinary(b, out);
}

void KeyDecoder::DecodeAfterEsc(const ByteSource& next, std::vector<int>& out) {
  const int b = next(kEscapeWaitMs);
  if (b == '[' || b == 'O') {
    DecodeSequence(next, out);
    return;
  }
  out.push_back(kEsc);
  if (b >= 0) held_ = b;  // Esc, then the key that followed it
}

// After ESC '[' or ESC 'O': parameters, then a final byte. The first number
// picks the key of a '~' sequence; the others (modifiers) are not used.
void KeyDecoder::DecodeSequence(const ByteSource& next, std::vector<int>& out) {
  int first = -1, current = -1;
  for (;;) {
    const int b = next(kEscapeWaitMs);
    if (b < 0) return;  // left unfinished: no key
    if (b >= '0' && b <= '9') {
      current = WithDigit(current, b - '0');
    } else if (b == ';') {
      if (first < 0) first = current;
      current = -1;
    } else if (!ContinuesSequence(b)) {
      if (!EndsSequence(b)) {
        held_ = b;  // a control key or Esc cannot be part of the sequence
        return;
      }
      if (first < 0) first = current;
      const int code = b == '~' ? ScanForTilde(first) : ScanForFinal(b);
      if (code) Extended(out, code);
      return;
    }
  }
}

}  // namespace con
