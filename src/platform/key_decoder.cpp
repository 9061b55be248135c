#include "platform/key_decoder.h"

namespace con {
namespace {

constexpr int kEscapeWaitMs = 40;  // a lone Esc is told from a sequence by this pause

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

// After ESC '[': parameters, then a final byte.
void DecodeCsi(const std::function<int(int)>& next, std::vector<int>& out) {
  int first = -1, current = -1;
  for (int guard = 0; guard < 32; ++guard) {
    const int b = next(kEscapeWaitMs);
    if (b < 0) return;
    if (b >= '0' && b <= '9') {
      current = (current < 0 ? 0 : current * 10) + (b - '0');
      continue;
    }
    if (b == ';') {
      if (first < 0) first = current;
      current = -1;
      continue;
    }
    if (first < 0) first = current;
    int code = 0;
    if (b == '~')
      code = ScanForTilde(first);
    else if (b >= 0x40 && b <= 0x7E)
      code = ScanForFinal(b);
    else
      continue;
    if (code) Extended(out, code);
    return;
  }
}

}  // namespace

void DecodeKey(const std::function<int(int)>& next, std::vector<int>& out) {
  const int b = next(-1);
  if (b < 0) return;
  if (b == 27) {
    const int b2 = next(kEscapeWaitMs);
    if (b2 < 0) {
      out.push_back(27);
    } else if (b2 == '[') {
      DecodeCsi(next, out);
    } else if (b2 == 'O') {
      const int b3 = next(kEscapeWaitMs);
      if (b3 >= 0 && ScanForFinal(b3)) Extended(out, ScanForFinal(b3));
    } else {
      out.push_back(27);  // Esc, then the key that followed it
      std::vector<int> rest;
      bool used = false;
      DecodeKey([&](int t) { if (!used) { used = true; return b2; } return next(t); }, rest);
      out.insert(out.end(), rest.begin(), rest.end());
    }
    return;
  }
  if (b == 127 || b == 8) { out.push_back(8); return; }
  if (b == '\r' || b == '\n') { out.push_back(13); return; }
  if (b == 0) return;  // Ctrl+Space would look like an extended prefix
  // Bytes of a non-ASCII character (UTF-8) have no key in this program, and
  // passed on they would read as extended key codes (0xD0 is Down).
  if (b >= 0x80) return;
  out.push_back(b);
}

}  // namespace con
