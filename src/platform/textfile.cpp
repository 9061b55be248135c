#include "platform/textfile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <optional>

namespace files {
namespace {

constexpr mode_t kOrdinaryMode = 0666;  // narrowed by the user's umask
constexpr int kMaxLinkHops = 40;        // as the kernel allows before ELOOP

// Every byte, or false. A short write is retried for the rest: on a regular
// file it means a limit was reached, which the retry then reports.
bool WriteAll(int fd, std::string_view text) {
  const char* data = text.data();
  std::size_t left = text.size();
  while (left > 0) {
    const ssize_t n = ::write(fd, data, left);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    data += n;
    left -= static_cast<std::size_t>(n);
  }
  return true;
}

std::string DirectoryPart(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return std::string();
  return path.substr(0, slash + 1);
}

// The file that `path` names once symbolic links in its last part are
// followed; the target need not exist. Nothing when the links go round.
std::optional<std::string> FollowLinks(std::string path) {
  for (int hop = 0; hop < kMaxLinkHops; ++hop) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return path;
    char target[PATH_MAX];
    const ssize_t n = ::readlink(path.c_str(), target, sizeof target - 1);
    if (n <= 0) return std::nullopt;
    const std::string link(target, static_cast<std::size_t>(n));
    path = link.front() == '/' ? link : DirectoryPart(path) + link;
  }
  return std::nullopt;
}

// Gives the new file the owner and permissions of the one it replaces, so
// that replacing it neither opens nor closes it to anybody.
bool TakeOverAttributes(int fd, const struct stat& old) {
  struct stat now {};
  if (::fstat(fd, &now) != 0) return false;
  // Only root may give a file away; for others the owner stays themselves,
  // which is who owned the old file in the usual case.
  if ((now.st_uid != old.st_uid || now.st_gid != old.st_gid) &&
      ::fchown(fd, old.st_uid, old.st_gid) != 0 && errno != EPERM)
    return false;
  // After the owner, since a change of owner clears the set-id bits.
  return ::fchmod(fd, old.st_mode & 07777) == 0;
}

}  // namespace

bool TextFile::OpenRead(const std::string& path) {
  Close();
  reader_ = std::fopen(path.c_str(), "rb");
  return reader_ != nullptr;
}

bool TextFile::OpenAppend(const std::string& path) {
  return OpenForWriting(path, O_WRONLY | O_APPEND | O_CLOEXEC, false);
}

bool TextFile::CreateNew(const std::string& path) {
  return OpenForWriting(path, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, true);
}

bool TextFile::OpenForWriting(const std::string& path, int flags, bool created) {
  Close();
  // Non-blocking, so that a pipe by that name with nobody reading fails at
  // once instead of hanging the program; plain files ignore the flag.
  const int fd = ::open(path.c_str(), flags | O_NONBLOCK, kOrdinaryMode);
  if (fd < 0) return false;
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    // Only a plain file can be cut back after a failed write.
    ::close(fd);
    if (created) ::unlink(path.c_str());
    return false;
  }
  fd_ = fd;
  path_ = path;
  lengthAtOpen_ = st.st_size;
  created_ = created;
  return true;
}

bool TextFile::ReadLine(std::string& line, std::size_t maxLength) {
  line.clear();
  if (!reader_) return false;
  int c = std::fgetc(reader_);
  if (c == EOF) return false;
  while (c != EOF && c != '\n') {
    if (line.size() < maxLength) line.push_back(static_cast<char>(c));
    c = std::fgetc(reader_);
  }
  if (!line.empty() && line.back() == '\r') line.pop_back();
  return !std::ferror(reader_);
}

bool TextFile::Write(std::string_view text) {
  if (fd_ < 0) return false;
  pending_ += text;
  return true;
}

bool TextFile::WritePending() {
  if (!WriteAll(fd_, pending_)) return false;
  // Some file systems report a full disk only when the file is closed.
  const int fd = fd_;
  fd_ = -1;
  return ::close(fd) == 0;
}

bool TextFile::Discard() {
  if (created_) return ::unlink(path_.c_str()) == 0;
  // O_APPEND writes only at the end, so the old contents end where the file
  // ended when it was opened.
  if (fd_ >= 0) return ::ftruncate(fd_, lengthAtOpen_) == 0;
  return ::truncate(path_.c_str(), lengthAtOpen_) == 0;
}

bool TextFile::Close() {
  if (reader_) {
    std::fclose(reader_);
    reader_ = nullptr;
    return true;
  }
  if (fd_ < 0) return true;
  const bool ok = WritePending();
  if (!ok) Discard();
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  pending_.clear();
  pending_.shrink_to_fit();
  path_.clear();
  return ok;
}

bool Exists(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0;
}

std::string TemporaryFor(const std::string& target) { return target + ".new"; }

bool ReplaceAtomically(const std::string& path, std::string_view contents) {
  const std::optional<std::string> target = FollowLinks(path);
  if (!target) return false;
  struct stat old {};
  const bool replacing = ::stat(target->c_str(), &old) == 0;
  // Renaming over a directory fails anyway; over a device or a pipe it would
  // put a plain file in its place.
  if (replacing && !S_ISREG(old.st_mode)) return false;

  const std::string temp = TemporaryFor(*target);
  // A temporary left by a run that was killed part way would otherwise be
  // in the way of the exclusive create below.
  ::unlink(temp.c_str());
  // Exclusive, so that nothing that took the temporary's name (a link put
  // there, say) is written through.
  const int fd =
      ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, kOrdinaryMode);
  if (fd < 0) return false;
  bool ok = WriteAll(fd, contents);
  if (ok && replacing) ok = TakeOverAttributes(fd, old);
  if (ok && ::fsync(fd) != 0) ok = false;
  if (::close(fd) != 0) ok = false;
  if (ok && ::rename(temp.c_str(), target->c_str()) != 0) ok = false;
  if (!ok) ::unlink(temp.c_str());
  return ok;
}

}  // namespace files
