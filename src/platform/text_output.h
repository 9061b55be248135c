// A destination for the result tables: the console at its cursor, a text
// file, or a string (tests and the batch command).
#pragma once

#include <string>
#include <string_view>

#include "platform/textfile.h"

class TextOut {
 public:
  virtual ~TextOut() = default;
  virtual void Write(std::string_view text) = 0;
  virtual void WriteLn() = 0;
  virtual void SetColour(int colour) = 0;

  // Built from the two virtuals, so a destination need not override it. A subclass's own WriteLn()
  // hides this overload, so call it through a TextOut reference.
  void WriteLn(std::string_view text) {
    Write(text);
    WriteLn();
  }
};

class ConsoleOut final : public TextOut {
 public:
  void Write(std::string_view text) override;
  void WriteLn() override;
  void SetColour(int colour) override;
};

class StringOut final : public TextOut {
 public:
  // The default line end matches the one FileOut writes.
  explicit StringOut(std::string lineEnd = "\r\n") : lineEnd_(std::move(lineEnd)) {}
  void Write(std::string_view text) override { text_ += text; }
  void WriteLn() override { text_ += lineEnd_; }
  void SetColour(int) override {}
  const std::string& Text() const { return text_; }

 private:
  std::string text_;
  std::string lineEnd_;
};

// Borrows the file, which must outlive this object. The text stays in the file's memory until
// Close, whose result tells whether it was written.
class FileOut final : public TextOut {
 public:
  explicit FileOut(files::TextFile& file) : file_(file) {}
  void Write(std::string_view text) override { file_.Write(text); }
  void WriteLn() override { file_.Write("\r\n"); }
  void SetColour(int) override {}

 private:
  files::TextFile& file_;
};
