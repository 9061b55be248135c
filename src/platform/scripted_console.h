// A console backend for tests: keys come from a queue, nothing is shown.
// Waiting for a key that was never queued fails at once with an exception
// instead of hanging. Each key may say how long after the one before it was
// typed; unless it does, it comes after a long pause.
#pragma once

#include <deque>
#include <string_view>

#include "platform/console.h"

namespace con {

class ScriptedBackend final : public Backend {
 public:
  int ReadRawChar() override;
  void Present(bool force) override;
  int KeyGapMs() const override { return gap_; }

  // A key code as the key layer returns it: below 128 a character, from 128
  // on an extended key (scan code + 128).
  void QueueKey(int code, int msAfterPrevious = kLongKeyGap);
  // Typed characters, one key each.
  void QueueText(std::string_view text, int msBetween = kLongKeyGap);
  // Raw terminal bytes, decoded as the terminal backend decodes them.
  void QueueBytes(std::string_view bytes);
  std::size_t Pending() const { return queue_.size(); }
  int forcedPresents() const { return forcedPresents_; }

 private:
  // A character of a key, and for the first one of each key the time since
  // the key before (kPartOfKey for the scan code of an extended key).
  struct Queued {
    int c;
    int gap;
  };
  static constexpr int kPartOfKey = -1;
  void Push(int c, int gap) { queue_.push_back(Queued{c, gap}); }

  std::deque<Queued> queue_;
  int gap_ = kLongKeyGap;
  int forcedPresents_ = 0;
};

// Installs a fresh scripted backend, resets the console and returns the backend.
ScriptedBackend& UseScriptedConsole();

}  // namespace con
