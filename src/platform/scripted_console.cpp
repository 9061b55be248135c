/*
 * Queues keys as the raw characters ReadRawChar hands out one by one, an extended key as a zero
 * and then its scan code.
 */
#include "platform/scripted_console.h"

#include <stdexcept>
#include <vector>

#include "platform/key_decoder.h"

namespace con {

int ScriptedBackend::ReadRawChar() {
  if (queue_.empty())
    throw std::runtime_error("scripted console: the program waits for a key but none is queued");
  const Queued next = queue_.front();
  queue_.pop_front();
  // A scan code keeps the gap of its zero, so KeyGapMs answers for the whole key.
  if (next.gap != kPartOfKey) gap_ = next.gap;
  return next.c;
}

void ScriptedBackend::Present(bool force) {
  if (force) ++forcedPresents_;
}

void ScriptedBackend::QueueKey(int code, int msAfterPrevious) {
  if (code >= 128) {
    // Code 200 becomes 0, then 72.
    Push(0, msAfterPrevious);
    Push(code - 128, kPartOfKey);
  } else {
    Push(code, msAfterPrevious);
  }
}

void ScriptedBackend::QueueText(std::string_view text, int msBetween) {
  for (char c : text) Push(static_cast<unsigned char>(c), msBetween);
}

void ScriptedBackend::QueueBytes(std::string_view bytes) {
  std::size_t pos = 0;
  // Answers -1 once the bytes run out, like the terminal's source on a timeout.
  auto next = [&](int) -> int {
    if (pos >= bytes.size()) return -1;
    return static_cast<unsigned char>(bytes[pos++]);
  };
  KeyDecoder decoder;
  std::vector<int> out;
  while (pos < bytes.size() || decoder.HasHeldByte()) decoder.Decode(next, out);
  bool scanCode = false;
  for (const int c : out) {
    Push(c, scanCode ? kPartOfKey : kLongKeyGap);
    // A zero right after a zero is a scan code: 0, 0, 65 makes two keys.
    scanCode = !scanCode && c == 0;
  }
}

ScriptedBackend& UseScriptedConsole() {
  auto backend = std::make_unique<ScriptedBackend>();
  ScriptedBackend& ref = *backend;
  SetBackend(std::move(backend));
  Reset();
  return ref;
}

}  // namespace con
