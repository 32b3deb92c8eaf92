// The packers' output: a temporary file beside OUT, renamed into place once it is whole and
// synced, and removed on every other path, so OUT is never half written.
#pragma once

#include <cerrno>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>

namespace packfiles {

// Error is the packer's own exception type, made from a text.
template <class Error>
class TempFile {
 public:
  explicit TempFile(const std::string& out) : path_(out + ".XXXXXX") {
    fd_ = ::mkstemp(path_.data());
    if (fd_ < 0) throw Error("cannot create " + out + ": " + Why());
  }
  ~TempFile() {
    if (fd_ >= 0) ::close(fd_);
    if (!renamed_) ::unlink(path_.c_str());
  }
  TempFile(const TempFile&) = delete;
  TempFile& operator=(const TempFile&) = delete;

  void Write(std::string_view bytes) {
    const char* p = bytes.data();
    std::size_t n = bytes.size();
    while (n > 0) {
      ssize_t w = ::write(fd_, p, n);
      if (w < 0 && errno == EINTR) continue;
      if (w <= 0) throw Error("cannot write " + path_ + ": " + Why());
      p += w;
      n -= std::size_t(w);
    }
  }
  void Finish(mode_t mode, const std::string& out) {
    int fd = fd_;
    fd_ = -1;
    if (::fchmod(fd, mode) != 0 || ::fsync(fd) != 0) {
      std::string why = Why();
      ::close(fd);
      throw Error("cannot write " + path_ + ": " + why);
    }
    if (::close(fd) != 0) throw Error("cannot write " + path_ + ": " + Why());
    if (::rename(path_.c_str(), out.c_str()) != 0) throw Error("cannot write " + out + ": " + Why());
    renamed_ = true;
  }

 private:
  static std::string Why() { return std::strerror(errno); }

  std::string path_;
  int fd_ = -1;
  bool renamed_ = false;
};

}  // namespace packfiles
