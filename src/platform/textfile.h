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
//
// Several programs may append to one file at once. Each writes its text
// under an exclusive lock on the file, held from the moment it learns where
// the file ends until its text is on the disk, so that texts never mix and
// a failed write is cut back to exactly the bytes it added: what the others
// wrote before or after stays.
class TextFile {
 public:
  TextFile() = default;
  TextFile(const TextFile&) = delete;
  TextFile& operator=(const TextFile&) = delete;
  ~TextFile() { Close(); }

  // A plain file only (no pipe, device or directory, which could block or
  // never end), of which at most `maxBytes` are read.
  bool OpenRead(const std::string& path, std::size_t maxBytes);
  // An existing file only; false when there is none or it cannot be opened.
  bool OpenAppend(const std::string& path);
  // A new file; false when it exists already or cannot be made.
  bool CreateNew(const std::string& path);
  // The existing file, or a new one where there is none.
  bool OpenAppendOrCreate(const std::string& path);

  bool IsOpen() const { return reader_ != nullptr || fd_ >= 0; }

  // One line without its line end, cut to maxLength characters (the rest of
  // the line is skipped). False at the end of the file, on a read error and
  // once the bytes allowed at the open are read.
  bool ReadLine(std::string& line, std::size_t maxLength);

  // Adds to the text that Close writes; false when the file is not open for
  // writing.
  bool Write(std::string_view text);
  // Text that Close writes first when the file is empty at that moment: the
  // header of a new file, which another program may have made meanwhile.
  void SetHeader(std::string_view header) { header_ = header; }
  // Writes the kept text and closes. When anything fails, the bytes this
  // close added are cut off again, and a file that it made and that nobody
  // else wrote to is removed again. True when the whole text reached the
  // file; false too when the file stayed locked by another program for
  // longer than a save may wait.
  bool Close();

 private:
  bool OpenForWriting(const std::string& path, int flags, bool created);
  bool Reopen();
  bool LockForWriting();
  bool WritePendingLocked(bool locked);
  bool StillNamedByPath() const;

  std::FILE* reader_ = nullptr;
  std::size_t readLeft_ = 0;
  int fd_ = -1;
  std::string path_;
  std::string header_;
  std::string pending_;
  bool created_ = false;
};

bool Exists(const std::string& path);

// Writes the whole contents to a temporary file beside `path` and renames it
// over `path`, so that readers see either the old file or the new one, never
// a part. A symbolic link is followed and its target replaced; the new file
// keeps the permissions (and, where it may, the owner) of the old one. A
// temporary left behind by an earlier, interrupted call is removed first.
// A file with several hard links is written in place instead, since a
// rename would part it from its other names; should that fail, the old
// contents are written back. False (and the old file as it was) on any
// failure.
bool ReplaceAtomically(const std::string& path, std::string_view contents);

// The temporary that ReplaceAtomically writes for a file named `target`.
std::string TemporaryFor(const std::string& target);

}  // namespace files
