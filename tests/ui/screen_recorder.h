// A console backend for tests that photographs the whole screen (text,
// colours and cursor) each time the program waits for a key, so that a test
// can see what stood on the screen at every prompt.
#pragma once

#include <deque>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/console.h"

namespace screen_recorder {

struct Screen {
  std::vector<std::string> rows;  // 25 rows of 80 characters
  std::vector<std::string> attrs;  // the attribute bytes of each row
  int cursorX = 0, cursorY = 0;   // on the screen

  // Columns `from` to `to` of a row (1-based), trailing blanks removed.
  std::string Cut(int row, int from, int to) const {
    std::string text = rows[static_cast<std::size_t>(row - 1)].substr(
        static_cast<std::size_t>(from - 1), static_cast<std::size_t>(to - from + 1));
    while (!text.empty() && text.back() == ' ') text.pop_back();
    return text;
  }
  int Colour(int column, int row) const {
    return static_cast<unsigned char>(rows.empty() ? 0
                                                   : attrs[static_cast<std::size_t>(row - 1)]
                                                          [static_cast<std::size_t>(column - 1)]) &
           0x0F;
  }
  // The first row (1-based) that holds the text, or 0.
  int RowWith(const std::string& text) const {
    for (std::size_t r = 0; r < rows.size(); ++r)
      if (rows[r].find(text) != std::string::npos) return static_cast<int>(r) + 1;
    return 0;
  }
  bool operator==(const Screen& other) const {
    return rows == other.rows && attrs == other.attrs && cursorX == other.cursorX &&
           cursorY == other.cursorY;
  }
};

inline Screen Photograph() {
  Screen s;
  for (int r = 1; r <= con::kRows; ++r) {
    std::string text, attrs;
    for (int c = 1; c <= con::kColumns; ++c) {
      const con::Cell cell = con::CellAt(c, r);
      text += static_cast<char>(cell.ch);
      attrs += static_cast<char>(cell.attr);
    }
    s.rows.push_back(text);
    s.attrs.push_back(attrs);
  }
  s.cursorX = con::WindowLeft() + con::WhereX() - 1;
  s.cursorY = con::WindowTop() + con::WhereY() - 1;
  return s;
}

class RecordingBackend final : public con::Backend {
 public:
  int ReadRawChar() override {
    if (queue_.empty()) throw std::runtime_error("the program waits for a key but none is queued");
    const Queued next = queue_.front();
    queue_.pop_front();
    if (next.gap >= 0) {
      shots.push_back(Photograph());
      gap_ = next.gap;
    }
    return next.c;
  }
  void Present(bool) override {}
  int KeyGapMs() const override { return gap_; }

  void Key(int code, int msAfterPrevious = con::kLongKeyGap) {
    if (code >= 128) {
      queue_.push_back({0, msAfterPrevious});
      queue_.push_back({code - 128, -1});
    } else {
      queue_.push_back({code, msAfterPrevious});
    }
  }
  void Keys(std::initializer_list<int> codes) {
    for (int code : codes) Key(code);
  }
  std::size_t Pending() const { return queue_.size(); }

  std::vector<Screen> shots;  // one for each key read, before it

 private:
  struct Queued {
    int c;
    int gap;  // -1: the scan code of an extended key
  };
  std::deque<Queued> queue_;
  int gap_ = con::kLongKeyGap;
};

// Installs a fresh recording backend on a blank console.
inline RecordingBackend& UseRecordingConsole() {
  auto backend = std::make_unique<RecordingBackend>();
  RecordingBackend& ref = *backend;
  con::SetBackend(std::move(backend));
  con::Reset();
  return ref;
}

}  // namespace screen_recorder
