#include "temppath.h"

#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <map>
#include <mutex>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

std::mutex gMutex;
std::string gLastBase = "/tmp";
std::map<std::string, std::string> gFresh;  // base -> the fresh folder used instead

std::string Trimmed(std::string base) {
  while (base.size() > 1 && base.back() == '/') base.pop_back();
  return base;
}

// A real folder (no link), ours, that nobody else could write into. Ours with owner-only
// access from here on.
bool Private(const std::string& path) {
  int fd = open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return false;
  struct stat st;
  bool ok = fstat(fd, &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == geteuid() &&
            (st.st_mode & (S_IWGRP | S_IWOTH)) == 0;
  if (ok && (st.st_mode & 07777) != 0700) ok = fchmod(fd, 0700) == 0;
  close(fd);
  return ok;
}

// Whether the folder's path with its "/" fits the MAX_PATH characters of a caller's buffer.
bool Fits(const std::string& path) { return path.size() + 1 <= MAX_PATH; }

// Our folder inside base, or "" when none can be had there. Nothing is created where the
// path would be too long to use.
std::string FolderIn(const std::string& base) {
  const std::string mine = base + "/usertemp-" + std::to_string(geteuid());
  if (!Fits(mine)) return "";
  if (Private(mine)) return mine;
  if (mkdir(mine.c_str(), 0700) == 0 && Private(mine)) return mine;
  // Someone else's folder, a link or a file stands in the way: use a fresh one of our own,
  // the same for the rest of the run.
  std::lock_guard<std::mutex> guard(gMutex);
  auto it = gFresh.find(base);
  if (it != gFresh.end() && Private(it->second)) return it->second;
  std::string tmpl = mine + "-XXXXXX";
  if (!Fits(tmpl) || !mkdtemp(tmpl.data()) || !Private(tmpl)) return "";
  gFresh[base] = tmpl;
  return tmpl;
}

std::string Folder() {
  const char* t = std::getenv("TMPDIR");
  if (t && t[0] == '/') {
    std::string path = FolderIn(Trimmed(t));
    if (!path.empty()) return path;
  }
  std::string last;
  {
    std::lock_guard<std::mutex> guard(gMutex);
    last = gLastBase;
  }
  return last.empty() ? "" : FolderIn(Trimmed(last));
}

}  // namespace

DWORD GetTempPathA(DWORD size, LPSTR buffer) {
  std::string path = Folder();
  if (path.empty()) return 0;
  path += '/';
  const DWORD length = DWORD(path.size());
  if (!buffer || size < length + 1) return length + 1;
  std::memcpy(buffer, path.c_str(), length + 1);
  return length;
}

namespace win {
void SetLastTempBase(const std::string& base) {
  std::lock_guard<std::mutex> guard(gMutex);
  gLastBase = base;
}
}  // namespace win
