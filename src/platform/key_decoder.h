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

// Gives the next byte, or -1 when none arrives within the timeout in
// milliseconds (a negative timeout waits for ever).
using ByteSource = std::function<int(int timeoutMs)>;

// Decodes one key per call. Each byte is read once: a byte that ends an
// escape sequence without belonging to it (a key typed right after Esc, or
// Enter inside an unfinished sequence) is held over as the first byte of the
// next key. So the work per byte is bounded however long a run of Esc bytes
// is, and no key is swallowed by a sequence that was never finished.
class KeyDecoder {
 public:
  // Appends the raw characters of one key (zero, one or two of them) to `out`.
  // Zero when the bytes read name no key of this program.
  void Decode(const ByteSource& next, std::vector<int>& out);
  // A byte read ahead waits to begin the next key: Decode needs no input for it.
  bool HasHeldByte() const { return held_ >= 0; }

 private:
  void DecodeAfterEsc(const ByteSource& next, std::vector<int>& out);
  void DecodeSequence(const ByteSource& next, std::vector<int>& out);

  int held_ = -1;
};

}  // namespace con
