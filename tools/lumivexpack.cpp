/*
 * Builds a package by appending to a copy of a program file a scrambled list of names and sizes,
 * the scrambled bytes of the files and a plain trailer. ReadFolder turns a folder into sorted
 * entries; WritePackage checks names, texts and sizes before it creates the temporary file, then
 * writes the parts in that fixed order. The list holds sizes but no offsets, so a file's place
 * follows from adding up the sizes before it, and list and data must keep the same order.
 */
#include "lumivexpack.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <set>
#include <sys/stat.h>
#include <unistd.h>

#include "tempfile.h"

#include "platform/vcl/SysUtils.h"

namespace fs = std::filesystem;

namespace lumivexpack {

namespace {

constexpr std::int64_t MaxPackage = 0x7FFFFFFF;  // every offset is 32-bit signed
constexpr int TrailerSize = 520;

std::string Why() { return std::strerror(errno); }

// Lowest byte first on any machine: 520 (0x208) becomes 08 02 00 00.
void AppendInt32(std::string& out, std::int32_t v) {
  std::uint32_t u = std::uint32_t(v);
  for (int i = 0; i < 4; ++i) out += char(u >> (8 * i));
}

// One length byte, then the text, zero-filled to 256 bytes. A text over 255 bytes would wrap the
// length and run past the field, so CheckText must come first. Two such fields and two 4-byte
// numbers make the trailer: 2 * 256 + 2 * 4 = 520.
void AppendShortString(std::string& out, const std::string& text) {
  std::string field(256, '\0');
  field[0] = char(text.size());
  text.copy(field.data() + 1, text.size());
  out += field;
}

using TempFile = packfiles::TempFile<Error>;

void CheckText(const std::string& what, const std::string& text) {
  if (text.size() > 255) throw Error(what + " is longer than 255 characters: " + text);
}

}  // namespace

std::string StoredName(std::string_view sourceFolder, std::string_view relativePath) {
  // The viewer's own lower-casing: it compares stored names byte for byte after it.
  std::string name = LowerCase(std::string(sourceFolder) + std::string(relativePath));
  std::replace(name.begin(), name.end(), '\\', '/');
  return name;
}

std::string Scramble(std::string_view plain) {
  std::string out(plain.size(), '\0');
  std::uint16_t key = InitialKey;
  for (size_t i = 0; i < plain.size(); ++i) {
    // The first byte meets 0x6B, the high byte of InitialKey, so "a" (0x61) is stored as 0x0A.
    auto c = std::uint8_t(std::uint8_t(plain[i]) ^ (key >> 8));
    out[i] = char(c);
    // The key takes in the scrambled byte, so a reader can rebuild the key sequence from the
    // stored bytes. The arithmetic is unsigned because a product of two 16-bit values can overflow
    // int.
    key = std::uint16_t((unsigned(key) + c) * unsigned(KeyMultiplier) + KeyAddend);
  }
  return out;
}

std::vector<Entry> ReadFolder(const std::string& dir) {
  std::error_code ec;
  if (!fs::is_directory(dir, ec)) throw Error("no such folder: " + dir);
  std::vector<std::pair<std::string, fs::path>> found;
  std::int64_t total = 0;
  fs::recursive_directory_iterator it(dir, ec), end;
  // With an error code, a folder that cannot be walked ends the loop and is reported below as an
  // Error.
  for (; !ec && it != end; it.increment(ec)) {
    if (!it->is_regular_file(ec)) continue;
    std::int64_t size = std::int64_t(it->file_size(ec));
    if (ec) break;
    total += size;
    // Checked before reading, so a huge file is refused without loading it.
    if (size > MaxPackage || total > MaxPackage)
      throw Error("too large for a package (over 2 GB): " + it->path().string());
    found.emplace_back(fs::relative(it->path(), dir).generic_string(), it->path());
  }
  if (ec) throw Error("cannot read folder " + dir + ": " + ec.message());
  // Directory order is unspecified; sorting gives the same folder the same package order.
  std::sort(found.begin(), found.end());

  std::vector<Entry> files;
  for (const auto& [relative, path] : found) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw Error("cannot read " + path.string());
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad()) throw Error("cannot read " + path.string());
    files.push_back({relative, std::move(bytes)});
  }
  return files;
}

void WritePackage(const std::string& programFile, const std::vector<Entry>& files,
                  const Options& options, const std::string& out) {
  // Names are joined without a separator: "C:\Books" and "a.htm" would run together as
  // "c:/booksa.htm".
  if (options.sourceFolder.empty() || options.sourceFolder.back() != '\\')
    throw Error("the source folder must end with a backslash: " + options.sourceFolder);
  CheckText("the source folder", options.sourceFolder);
  // With no bar in the product text, the first bar of the joined field marks where the id starts.
  if (options.product.find('|') != std::string::npos)
    throw Error("the product text may not hold \"|\": " + options.product);
  if (options.publicationId.empty()) throw Error("the publication id is empty");
  if (files.empty()) throw Error("no files to pack");
  std::string productInfo = options.product + "|" + options.publicationId;
  CheckText("the product text and publication id", productInfo);

  // The list: one "name|size" line per file; a name may hold no bar and no line break.
  std::string list;
  std::set<std::string> names;
  std::int64_t dataSize = 0;
  for (const Entry& e : files) {
    std::string name = StoredName(options.sourceFolder, e.relativePath);
    // The length 4 is given because the set ends in a zero byte, which a plain C string would
    // lose.
    if (e.relativePath.empty() || name.find_first_of(std::string("|\r\n\0", 4)) != std::string::npos)
      throw Error("a file name the package cannot hold: " + e.relativePath);
    if (!names.insert(name).second) throw Error("two files share the stored name " + name);
    dataSize += std::int64_t(e.bytes.size());
    list += name + "|" + std::to_string(e.bytes.size()) + "\r\n";
    if (dataSize > MaxPackage) break;  // refused below
  }

  int program = ::open(programFile.c_str(), O_RDONLY | O_CLOEXEC);
  struct stat st;
  if (program < 0 || ::fstat(program, &st) != 0 || !S_ISREG(st.st_mode)) {
    std::string why = program < 0 ? Why() : "not a regular file";
    if (program >= 0) ::close(program);
    throw Error("cannot read the program file " + programFile + ": " + why);
  }
  struct Closer {
    int fd;
    ~Closer() { ::close(fd); }
  } closer{program};

  // Scrambling keeps lengths, so the final size is known before anything is written, and the limit
  // makes the 32-bit casts below lossless.
  std::int64_t total = std::int64_t(st.st_size) + std::int64_t(list.size()) + dataSize + TrailerSize;
  if (total > MaxPackage)
    throw Error("too large for a package (over 2 GB with the program file): " + out);

  TempFile temp(out);
  char buffer[64 * 1024];
  std::int64_t copied = 0;
  for (;;) {
    ssize_t n = ::read(program, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) throw Error("cannot read the program file " + programFile + ": " + Why());
    if (n == 0) break;
    temp.Write(std::string_view(buffer, size_t(n)));
    copied += n;
  }
  // The size check above used the length from fstat, so a different count would make it void.
  if (copied != st.st_size) throw Error("the program file changed while it was copied: " + programFile);

  temp.Write(Scramble(list));
  // Each file starts again from InitialKey and can be read without unscrambling those before it.
  for (const Entry& e : files) temp.Write(Scramble(e.bytes));
  std::string trailer;
  AppendInt32(trailer, std::int32_t(copied));
  AppendInt32(trailer, std::int32_t(list.size()));
  AppendShortString(trailer, options.sourceFolder);
  AppendShortString(trailer, productInfo);
  temp.Write(trailer);
  temp.Finish(st.st_mode & 0777, out);
}

}  // namespace lumivexpack
