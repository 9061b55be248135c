#include "platform/textfile.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <optional>

namespace files {
namespace {

constexpr mode_t kOrdinaryMode = 0666;  // narrowed by the user's umask
constexpr int kMaxLinkHops = 40;        // as the kernel allows before ELOOP
// Rounds of opening a file that other programs make and remove meanwhile.
constexpr int kOpenAttempts = 8;
// How long a save waits for another program's save to finish: 5 s.
constexpr int kLockWaits = 500;
constexpr useconds_t kLockWaitMicroseconds = 10'000;

// Every byte, or false. A short write is retried for the rest: on a regular
// file it means a limit was reached, which the retry then reports.
// `written` counts the bytes that reached the file.
bool WriteAll(int fd, std::string_view text, std::size_t& written) {
  const char* data = text.data();
  std::size_t left = text.size();
  while (left > 0) {
    const ssize_t n = ::write(fd, data, left);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    data += n;
    left -= static_cast<std::size_t>(n);
    written += static_cast<std::size_t>(n);
  }
  return true;
}

bool WriteAll(int fd, std::string_view text) {
  std::size_t written = 0;
  return WriteAll(fd, text, written);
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

// The whole file's contents, from its start; false on a read error.
bool ReadWhole(int fd, std::string& text) {
  char buffer[4096];
  for (off_t at = 0;;) {
    const ssize_t n = ::pread(fd, buffer, sizeof buffer, at);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return false;
    if (n == 0) return true;
    text.append(buffer, static_cast<std::size_t>(n));
    at += n;
  }
}

bool WriteFromStart(int fd, std::string_view text) {
  if (::lseek(fd, 0, SEEK_SET) != 0) return false;
  return WriteAll(fd, text) && ::ftruncate(fd, static_cast<off_t>(text.size())) == 0 &&
         ::fsync(fd) == 0;
}

// For a file of several hard links, which a rename would part from its other
// names. Not atomic, so the old contents are kept to be written back.
bool WriteInPlace(const std::string& path, const struct stat& old, std::string_view contents) {
  const int fd = ::open(path.c_str(), O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return false;
  struct stat now {};
  std::string before;
  // The file that was looked at, and not another put in its place since.
  bool ok = ::fstat(fd, &now) == 0 && now.st_dev == old.st_dev && now.st_ino == old.st_ino &&
            ReadWhole(fd, before);
  if (ok && !WriteFromStart(fd, contents)) {
    (void)WriteFromStart(fd, before);
    ok = false;
  }
  ::close(fd);
  return ok;
}

}  // namespace

bool TextFile::OpenRead(const std::string& path, std::size_t maxBytes) {
  Close();
  // Non-blocking, so that a pipe by that name with no writer cannot hang the
  // program before the check below turns it away.
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return false;
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    return false;
  }
  reader_ = ::fdopen(fd, "rb");
  if (!reader_) {
    ::close(fd);
    return false;
  }
  readLeft_ = maxBytes;
  return true;
}

bool TextFile::OpenAppend(const std::string& path) {
  return OpenForWriting(path, O_WRONLY | O_APPEND | O_CLOEXEC, false);
}

bool TextFile::CreateNew(const std::string& path) {
  return OpenForWriting(path, O_WRONLY | O_APPEND | O_CREAT | O_EXCL | O_CLOEXEC, true);
}

bool TextFile::OpenAppendOrCreate(const std::string& path) {
  // Another program may make the file, or remove the one it made, between
  // the two tries; a few rounds settle it.
  for (int attempt = 0; attempt < kOpenAttempts; ++attempt) {
    if (OpenAppend(path)) return true;
    if (errno != ENOENT) return false;
    if (CreateNew(path)) return true;
    if (errno != EEXIST) return false;
  }
  return false;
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
    errno = EINVAL;
    return false;
  }
  fd_ = fd;
  path_ = path;
  created_ = created;
  return true;
}

bool TextFile::ReadLine(std::string& line, std::size_t maxLength) {
  line.clear();
  if (!reader_) return false;
  // Every byte counts against the bound of the open, so that reading stops
  // in a file that is huge or has no line ends.
  const auto next = [this] {
    if (readLeft_ == 0) return EOF;
    const int c = std::fgetc(reader_);
    if (c != EOF) --readLeft_;
    return c;
  };
  int c = next();
  if (c == EOF) return false;
  while (c != EOF && c != '\n') {
    if (line.size() < maxLength) line.push_back(static_cast<char>(c));
    c = next();
  }
  if (!line.empty() && line.back() == '\r') line.pop_back();
  return !std::ferror(reader_);
}

bool TextFile::Write(std::string_view text) {
  if (fd_ < 0) return false;
  pending_ += text;
  return true;
}

// Whether the file open here is still the one its name gives: a program
// whose first save failed removes the file it made, and a text written to
// the removed file would be lost without a word.
bool TextFile::StillNamedByPath() const {
  struct stat open {}, named {};
  if (::fstat(fd_, &open) != 0 || open.st_nlink == 0) return false;
  if (::stat(path_.c_str(), &named) != 0) return false;
  return open.st_dev == named.st_dev && open.st_ino == named.st_ino;
}

bool TextFile::Reopen() {
  const std::string path = path_;
  std::string header = std::move(header_);
  std::string pending = std::move(pending_);
  ::close(fd_);
  fd_ = -1;
  const bool open = OpenAppendOrCreate(path);
  header_ = std::move(header);
  pending_ = std::move(pending);
  return open;
}

// Takes the file's lock, waiting a while for another program that holds it
// (one stopped in the middle of its save holds it until it goes on).
bool TextFile::LockForWriting() {
  for (int wait = 0; wait < kLockWaits; ++wait) {
    if (::flock(fd_, LOCK_EX | LOCK_NB) == 0) return true;
    if (errno != EWOULDBLOCK && errno != EINTR) return false;
    ::usleep(kLockWaitMicroseconds);
  }
  errno = EWOULDBLOCK;
  return false;
}

// Writes the header (where the file is empty) and the kept text at the end
// of the file. Where it fails, what it added is cut off: under the lock that
// is exactly the bytes from the end found on taking it; without a lock (a
// file system that has none) only while nobody wrote after them.
bool TextFile::WritePendingLocked(bool locked) {
  struct stat st {};
  if (::fstat(fd_, &st) != 0) return false;
  const off_t start = st.st_size;
  std::size_t written = 0;
  bool ok = (start != 0 || WriteAll(fd_, header_, written)) && WriteAll(fd_, pending_, written);
  // Some file systems report a full disk only when the data goes out; it
  // must do so while the lock still keeps the others from writing after it.
  if (ok && ::fdatasync(fd_) != 0 && errno != EINVAL) ok = false;
  if (ok) return true;
  if (!locked && (::fstat(fd_, &st) != 0 || st.st_size != start + static_cast<off_t>(written)))
    return false;
  (void)::ftruncate(fd_, start);
  // Nobody else wrote to the file this close made: remove it, so that no
  // empty file is left to be taken for a kept one. A program waiting for
  // the lock finds it gone (StillNamedByPath) and makes it anew.
  if (created_ && start == 0) ::unlink(path_.c_str());
  return false;
}

bool TextFile::Close() {
  if (reader_) {
    std::fclose(reader_);
    reader_ = nullptr;
    readLeft_ = 0;
    return true;
  }
  if (fd_ < 0) return true;
  bool ok = false;
  for (int attempt = 0; attempt < kOpenAttempts; ++attempt) {
    const bool locked = LockForWriting();
    // Without the lock only where the file system keeps none; a lock held
    // by another program too long fails the save, with nothing written.
    if (!locked && errno != ENOLCK && errno != EOPNOTSUPP && errno != ENOSYS) break;
    if (StillNamedByPath()) {
      ok = WritePendingLocked(locked);
      break;
    }
    if (!Reopen()) break;
  }
  // Closing lets the lock go.
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  header_.clear();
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
  if (replacing && old.st_nlink > 1) return WriteInPlace(*target, old, contents);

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
