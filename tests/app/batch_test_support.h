// Running the batch command inside the test binary, and a strict JSON reader
// for its output; shared by the batch command's tests.
#pragma once

#include <gtest/gtest.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "app/batch.h"
#include "app/menu.h"
#include "strategy/payoff.h"
#include "test_support.h"
#include "ui/options.h"

namespace batch_support {

// RunBatch's return value goes into status and BatchTo fills err, but out is filled by Batch
// alone.
struct BatchResult {
  int status = -1;
  std::string out, err;
};

// Reads a memory stream's text once it is closed.
class MemoryStream {
 public:
  // The stream writes through the addresses of buffer_ and size_ on each flush and on closing, so
  // the object has to stay where it was built. file_ is declared last so that the initialisers of
  // the other two run first and cannot overwrite what open_memstream stores.
  MemoryStream() : file_(open_memstream(&buffer_, &size_)) {}
  ~MemoryStream() {
    // Close leaves file_ null, so a stream is closed here only if Close never ran. The buffer is
    // freed after that, since closing still flushes into it.
    if (file_) std::fclose(file_);
    std::free(buffer_);
  }
  std::FILE* file() const { return file_; }
  // Call it once at most: fclose gets file_ unchecked. Closing brings buffer_ and size_ up to
  // date, and taking the length from size_ keeps text that contains null bytes whole.
  std::string Close() {
    std::fclose(file_);
    file_ = nullptr;
    return std::string(buffer_, size_);
  }

 private:
  char* buffer_ = nullptr;
  std::size_t size_ = 0;
  std::FILE* file_;
};

// Runs the command with `args` and `input` on standard input; the records go
// to `out`, which stays the caller's. `result.out` stays empty.
inline BatchResult BatchTo(std::FILE* out, const std::vector<std::string>& args,
                           const std::string& input = "") {
  std::vector<std::string> words = {"quorvane-batch"};
  words.insert(words.end(), args.begin(), args.end());
  // These pointers lead into the strings of `words`, which therefore must not grow any more and
  // must live until RunBatch returns.
  std::vector<char*> argv;
  for (std::string& w : words) argv.push_back(w.data());
  // The closing null is not counted in the argument count: two args give a count of 3 and four
  // entries here, with argv[3] null.
  argv.push_back(nullptr);

  std::FILE* in = std::tmpfile();
  std::fwrite(input.data(), 1, input.size(), in);
  // Without going back to the start the command would read from the end of what was just written.
  // Empty input gives end of file at once.
  std::rewind(in);
  MemoryStream err;
  BatchResult result;
  result.status = RunBatch(static_cast<int>(words.size()), argv.data(), in, out, err.file());
  std::fclose(in);
  result.err = err.Close();
  return result;
}

// Lends BatchTo a memory stream for the records and closes it only after the run, when its text is
// complete.
inline BatchResult Batch(const std::vector<std::string>& args, const std::string& input = "") {
  MemoryStream out;
  BatchResult result = BatchTo(out.file(), args, input);
  result.out = out.Close();
  return result;
}

// A strict JSON reader: the whole text must be one value.
struct Json {
  // kNull is the default, which is why reading the word null has nothing to store.
  enum Type { kNull, kBool, kNumber, kString, kArray, kObject } type = kNull;
  bool boolean = false;
  std::string text;  // a string's value, or a number as written
  std::vector<Json> items;
  // Kept in the order of the text, duplicates included; a lookup by name finds the first.
  std::vector<std::pair<std::string, Json>> members;

  const Json& operator[](const std::string& key) const {
    for (const auto& [name, value] : members)
      if (name == key) return value;
    // A missing member fails the test without ending it. The shared null value returned lets
    // chained lookups go on, each adding its own failure.
    ADD_FAILURE() << "no member " << key;
    static const Json none;
    return none;
  }
  bool Has(const std::string& key) const {
    for (const auto& member : members)
      if (member.first == key) return true;
    return false;
  }
  // Conversion stops at the first character that does not fit an integer: 12.5 gives 12 and 1e3
  // gives 1. The type is not checked, and empty text gives 0.
  long long Integer() const { return std::strtoll(text.c_str(), nullptr, 10); }
  double Number() const { return std::strtod(text.c_str(), nullptr); }
};

// Recursive descent over one position: each method starts at pos_ and on success leaves it just
// behind what it took. After a failure the position and the half-filled value mean nothing, so a
// reader serves for one Read.
class JsonReader {
 public:
  explicit JsonReader(const std::string& text) : s_(text) {}

  bool Read(Json& value) {
    SkipSpace();
    if (!Value(value, 0)) return false;
    SkipSpace();
    // Anything but white space after the value makes the text invalid, as in "{} x".
    return pos_ == s_.size();
  }

 private:
  bool Value(Json& v, int depth) {
    // Bounds the recursion. The outermost value has depth 0, so 65 nested arrays pass if the
    // innermost is empty, and a value inside that one is refused.
    if (depth > 64 || pos_ >= s_.size()) return false;
    const char c = s_[pos_];
    if (c == '{') return Object(v, depth);
    if (c == '[') return Array(v, depth);
    if (c == '"') {
      v.type = Json::kString;
      return String(v.text);
    }
    if (c == '-' || std::isdigit(static_cast<unsigned char>(c))) return Number(v);
    if (Word("true")) {
      v.type = Json::kBool;
      v.boolean = true;
      return true;
    }
    if (Word("false")) {
      v.type = Json::kBool;
      // `boolean` keeps its default false, so the caller must hand in a fresh value.
      return true;
    }
    if (Word("null")) return true;
    return false;
  }
  bool Object(Json& v, int depth) {
    v.type = Json::kObject;
    ++pos_;
    SkipSpace();
    // An empty object is accepted only here, before the first member. After a comma the loop
    // insists on a quote, so {"a":1,} fails.
    if (Peek('}')) return ++pos_, true;
    for (;;) {
      SkipSpace();
      std::string name;
      if (!Peek('"') || !String(name)) return false;
      SkipSpace();
      if (!Peek(':')) return false;
      ++pos_;
      SkipSpace();
      Json member;
      if (!Value(member, depth + 1)) return false;
      v.members.emplace_back(name, std::move(member));
      SkipSpace();
      if (Peek('}')) return ++pos_, true;
      if (!Peek(',')) return false;
      ++pos_;
    }
  }
  bool Array(Json& v, int depth) {
    v.type = Json::kArray;
    ++pos_;
    SkipSpace();
    // As with objects, only an empty array may close here; in [1,] the bracket after the comma
    // reaches Value, which refuses it.
    if (Peek(']')) return ++pos_, true;
    for (;;) {
      SkipSpace();
      Json item;
      if (!Value(item, depth + 1)) return false;
      v.items.push_back(std::move(item));
      SkipSpace();
      if (Peek(']')) return ++pos_, true;
      if (!Peek(',')) return false;
      ++pos_;
    }
  }
  bool String(std::string& out) {
    ++pos_;  // the opening quote
    while (pos_ < s_.size()) {
      const char c = s_[pos_++];
      if (c == '"') return true;
      // Raw control characters must be escaped in JSON. The cast keeps bytes from 0x80 up, as in
      // UTF-8 text, from comparing as negative.
      if (static_cast<unsigned char>(c) < 0x20) return false;
      if (c != '\\') {
        out += c;
        continue;
      }
      if (pos_ >= s_.size()) return false;
      const char e = s_[pos_++];
      const std::string simple = "\"\\/bfnrt";
      // Escapes are checked but not decoded: \n adds the letter n to the result.
      if (simple.find(e) != std::string::npos) {
        out += e;
      } else if (e == 'u') {
        for (int i = 0; i < 4; ++i)
          if (pos_ >= s_.size() || !std::isxdigit(static_cast<unsigned char>(s_[pos_++])))
            return false;
        // One question mark stands for the four hex digits, whatever character they name.
        out += '?';
      } else {
        return false;
      }
    }
    return false;
  }
  bool Number(Json& v) {
    v.type = Json::kNumber;
    const std::size_t start = pos_;
    if (Peek('-')) ++pos_;
    // A leading zero stands alone: 01 is read as 0, and the 1 left over is then refused by
    // whichever method called for the value.
    if (Peek('0')) {
      ++pos_;
    } else if (!Digits()) {
      return false;
    }
    if (Peek('.')) {
      ++pos_;
      if (!Digits()) return false;
    }
    if (Peek('e') || Peek('E')) {
      ++pos_;
      if (Peek('+') || Peek('-')) ++pos_;
      if (!Digits()) return false;
    }
    // Kept as written, so a test can compare the exact digits, such as 1.50 against 1.5.
    v.text = s_.substr(start, pos_ - start);
    return true;
  }
  bool Digits() {
    const std::size_t start = pos_;
    while (pos_ < s_.size() && std::isdigit(static_cast<unsigned char>(s_[pos_]))) ++pos_;
    return pos_ > start;
  }
  // Matches a prefix only; for "truex" the x is left for the caller to refuse. Needs pos_ within
  // the text, which Value has checked.
  bool Word(const char* word) {
    const std::string w = word;
    if (s_.compare(pos_, w.size(), w) != 0) return false;
    pos_ += w.size();
    return true;
  }
  bool Peek(char c) const { return pos_ < s_.size() && s_[pos_] == c; }
  // Just the four characters JSON allows; isspace would also let form feeds and vertical tabs
  // through.
  void SkipSpace() {
    while (pos_ < s_.size() &&
           (s_[pos_] == ' ' || s_[pos_] == '\t' || s_[pos_] == '\n' || s_[pos_] == '\r'))
      ++pos_;
  }

  // A reference, not a copy: the text must outlive the reader.
  const std::string& s_;
  std::size_t pos_ = 0;
};

inline bool ValidJson(const std::string& text) {
  Json ignored;
  return JsonReader(text).Read(ignored);
}

// Each run of the command makes its own context; the probe a test may set
// is taken away after it.
class BatchTest : public ::testing::Test {
 protected:
  void TearDown() override { SetBatchProbe(nullptr); }
};

}  // namespace batch_support
