#include "platform/scripted_console.h"

#include <stdexcept>
#include <vector>

#include "platform/key_decoder.h"

namespace con {

int ScriptedBackend::ReadRawChar() {
  if (queue_.empty())
    throw std::runtime_error("scripted console: the program waits for a key but none is queued");
  const int c = queue_.front();
  queue_.pop_front();
  return c;
}

void ScriptedBackend::Present(bool force) {
  if (force) ++forcedPresents_;
}

void ScriptedBackend::QueueKey(int code) {
  if (code >= 128) {
    queue_.push_back(0);
    queue_.push_back(code - 128);
  } else {
    queue_.push_back(code);
  }
}

void ScriptedBackend::QueueText(std::string_view text) {
  for (char c : text) queue_.push_back(static_cast<unsigned char>(c));
}

void ScriptedBackend::QueueBytes(std::string_view bytes) {
  std::size_t pos = 0;
  auto next = [&](int) -> int {
    if (pos >= bytes.size()) return -1;
    return static_cast<unsigned char>(bytes[pos++]);
  };
  KeyDecoder decoder;
  std::vector<int> out;
  while (pos < bytes.size() || decoder.HasHeldByte()) decoder.Decode(next, out);
  queue_.insert(queue_.end(), out.begin(), out.end());
}

ScriptedBackend& UseScriptedConsole() {
  auto backend = std::make_unique<ScriptedBackend>();
  ScriptedBackend& ref = *backend;
  SetBackend(std::move(backend));
  Reset();
  return ref;
}

}  // namespace con
