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

std::string Base() {
  const char* t = std::getenv("TMPDIR");
  std::string base = t && t[0] == '/' ? t : "/tmp";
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

std::mutex gMutex;
std::map<std::string, std::string> gFresh;  // base -> the fresh folder used instead

std::string Folder() {
  const std::string base = Base();
  const std::string mine = base + "/usertemp-" + std::to_string(geteuid());
  if (Private(mine)) return mine;
  if (mkdir(mine.c_str(), 0700) == 0 && Private(mine)) return mine;
  // Someone else's folder, a link or a file stands in the way: use a fresh one of our own,
  // the same for the rest of the run.
  std::lock_guard<std::mutex> guard(gMutex);
  auto it = gFresh.find(base);
  if (it != gFresh.end() && Private(it->second)) return it->second;
  std::string tmpl = mine + "-XXXXXX";
  if (!mkdtemp(tmpl.data()) || !Private(tmpl)) return "";
  gFresh[base] = tmpl;
  return tmpl;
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
