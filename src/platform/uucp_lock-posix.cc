// UUCP lock files on Linux: read, never written.
#include "platform/uucp_lock.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace {

constexpr std::string_view kDevFolder = "/dev/";
/// More than any lock file holds; a longer one is no lock file.
constexpr std::size_t kLockFileMost = 64;

bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\n'; }
bool isDigit(char c) { return c >= '0' && c <= '9'; }

/// A 4-byte content made of digits and blanks only is ASCII: as a binary
/// int its highest byte would put the process id far above any system's
/// limit (2^22).
bool looksAscii(std::string_view content) {
  for (char c : content) {
    if (!isDigit(c) && !isBlank(c)) return false;
  }
  return true;
}

std::optional<int> asciiPid(std::string_view content) {
  std::size_t at = 0;
  while (at < content.size() && isBlank(content[at])) ++at;
  long long pid = 0;
  std::size_t digits = 0;
  for (; at < content.size() && isDigit(content[at]); ++at, ++digits) {
    pid = pid * 10 + (content[at] - '0');
    if (pid > INT_MAX) return std::nullopt;
  }
  while (at < content.size() && isBlank(content[at])) ++at;
  if (digits == 0 || at != content.size() || pid <= 0) return std::nullopt;
  return static_cast<int>(pid);
}

/// The content of a lock file, or nothing when it is not a readable
/// regular file of a lock file's size.
std::optional<std::string> readLockFile(const std::string& path) {
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
  if (fd < 0) return std::nullopt;
  struct stat facts {};
  std::optional<std::string> content;
  char buffer[kLockFileMost + 1];
  if (fstat(fd, &facts) == 0 && S_ISREG(facts.st_mode)) {
    ssize_t got = ::read(fd, buffer, sizeof buffer);
    if (got >= 0 && static_cast<std::size_t>(got) <= kLockFileMost) {
      content.emplace(buffer, static_cast<std::size_t>(got));
    }
  }
  ::close(fd);
  return content;
}

bool processAlive(int pid) { return kill(pid, 0) == 0 || errno == EPERM; }

}  // namespace

std::optional<std::string> uucpLockName(std::string_view resolvedPath) {
  if (!resolvedPath.starts_with(kDevFolder)) return std::nullopt;
  std::string below(resolvedPath.substr(kDevFolder.size()));
  if (below.empty()) return std::nullopt;
  for (char& c : below) {
    if (c == '/') c = '_';
  }
  return "LCK.." + below;
}

std::optional<int> uucpLockPid(std::string_view content) {
  if (content.size() == sizeof(std::int32_t) && !looksAscii(content)) {
    std::int32_t pid = 0;
    std::memcpy(&pid, content.data(), sizeof pid);
    if (pid <= 0) return std::nullopt;
    return static_cast<int>(pid);
  }
  return asciiPid(content);
}

std::optional<UucpLock> findUucpLock(std::string_view resolvedPath,
                                     const std::vector<std::string>& folders) {
  std::optional<std::string> name = uucpLockName(resolvedPath);
  if (!name) return std::nullopt;
  for (const std::string& folder : folders) {
    std::string file = folder + "/" + *name;
    std::optional<std::string> content = readLockFile(file);
    if (!content) continue;
    std::optional<int> pid = uucpLockPid(*content);
    if (!pid || *pid == getpid() || !processAlive(*pid)) continue;
    return UucpLock{file, *pid};
  }
  return std::nullopt;
}

int checkUucpLock(const std::string& path) {
  char* resolved = realpath(path.c_str(), nullptr);
  if (resolved == nullptr) return errno;
  bool held = findUucpLock(resolved).has_value();
  std::free(resolved);
  return held ? EBUSY : 0;
}
