// A console backend for tests: keys come from a queue, nothing is shown.
// Waiting for a key that was never queued fails at once with an exception
// instead of hanging.
#pragma once

#include <deque>
#include <string_view>

#include "platform/console.h"

namespace con {

class ScriptedBackend final : public Backend {
 public:
  int ReadRawChar() override;
  void Present(bool force) override;

  // A key code as the key layer returns it: below 128 a character, from 128
  // on an extended key (scan code + 128).
  void QueueKey(int code);
  // Typed characters, one key each.
  void QueueText(std::string_view text);
  // Raw terminal bytes, decoded as the terminal backend decodes them.
  void QueueBytes(std::string_view bytes);
  std::size_t Pending() const { return queue_.size(); }
  int forcedPresents() const { return forcedPresents_; }

 private:
  std::deque<int> queue_;
  int forcedPresents_ = 0;
};

// Installs a fresh scripted backend, resets the console and returns the backend.
ScriptedBackend& UseScriptedConsole();

}  // namespace con
