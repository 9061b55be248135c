// Text files in the current directory, with result codes instead of failures.
#pragma once

#include <sys/types.h>

#include <cstdio>
#include <string>
#include <string_view>

namespace files {

// A file read line by line, or written as one piece: what is written is kept
// in memory and goes to the file at Close in a single write, so that a
// failure (a full disk, a file-size limit) or a kill leaves the file as it
// was rather than with a part of the text.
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

  bool IsOpen() const { return reader_ != nullptr || fd_ >= 0; }

  // One line without its line end, cut to maxLength characters (the rest of
  // the line is skipped). False at the end of the file or on a read error.
  bool ReadLine(std::string& line, std::size_t maxLength);

  // Adds to the text that Close writes; false when the file is not open for
  // writing.
  bool Write(std::string_view text);
  // Writes the kept text and closes. When anything fails, the file is cut
  // back to the length it had when it was opened, and a file that CreateNew
  // made is removed again. True when the whole text reached the file.
  bool Close();

 private:
  bool OpenForWriting(const std::string& path, int flags, bool created);
  bool WritePending();
  // Puts the file back as it was opened; false when even that fails.
  bool Discard();

  std::FILE* reader_ = nullptr;
  int fd_ = -1;
  std::string path_;
  std::string pending_;
  off_t lengthAtOpen_ = 0;
  bool created_ = false;
};

bool Exists(const std::string& path);

// Writes the whole contents to a temporary file beside `path` and renames it
// over `path`, so that readers see either the old file or the new one, never
// a part. A symbolic link is followed and its target replaced; the new file
// keeps the permissions (and, where it may, the owner) of the old one. A
// temporary left behind by an earlier, interrupted call is removed first.
// False (and the old file untouched) on any failure.
bool ReplaceAtomically(const std::string& path, std::string_view contents);

// The temporary that ReplaceAtomically writes for a file named `target`.
std::string TemporaryFor(const std::string& target);

}  // namespace files
