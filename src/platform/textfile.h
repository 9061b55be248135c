// Text files in the current directory, with result codes instead of failures.
#pragma once

#include <cstdio>
#include <string>
#include <string_view>

namespace files {

class TextFile {
 public:
  TextFile() = default;
  TextFile(const TextFile&) = delete;
  TextFile& operator=(const TextFile&) = delete;
  ~TextFile() { Close(); }

  bool OpenRead(const std::string& path);
  // An existing file only; false when there is none or it cannot be opened.
  bool OpenAppend(const std::string& path);
  // A new file; false when it exists already or cannot be made.
  bool CreateNew(const std::string& path);

  bool IsOpen() const { return file_ != nullptr; }

  // One line without its line end, cut to maxLength characters (the rest of
  // the line is skipped). False at the end of the file or on a read error.
  bool ReadLine(std::string& line, std::size_t maxLength);

  bool Write(std::string_view text);
  bool Close();

 private:
  std::FILE* file_ = nullptr;
  bool failed_ = false;
};

bool Exists(const std::string& path);

// Writes the whole contents to a file beside `path` and renames it over
// `path`, so that readers see either the old file or the new one, never a
// part. False (and the old file untouched) on any failure.
bool ReplaceAtomically(const std::string& path, std::string_view contents);

}  // namespace files
