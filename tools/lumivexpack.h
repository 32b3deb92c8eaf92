// Writes the viewer's package: a copy of the program file with the scrambled file list,
// the scrambled files and the plain 520-byte trailer appended, as the authoring tool does.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace lumivexpack {

constexpr std::uint16_t InitialKey = 0x6B1D;
constexpr std::uint16_t KeyMultiplier = 0x8F35;
constexpr std::uint16_t KeyAddend = 0x3C6F;

class Error : public std::runtime_error {
  using std::runtime_error::runtime_error;
};

// One file of the package: its path below the source folder ("/" or "\") and its bytes.
struct Entry {
  std::string relativePath;
  std::string bytes;
};

struct Options {
  std::string sourceFolder = "C:\\Books\\Demo\\";  // a full path ending with a backslash
  std::string product = "Lumivex 1.0";
  std::string publicationId;  // names the configuration text; ends the registry key
};

// Source folder + path, lower-cased (A to Z only), every separator "/".
std::string StoredName(std::string_view sourceFolder, std::string_view relativePath);

// Scrambles from InitialKey: each byte XOR the key's high byte, the key advancing with the
// scrambled byte.
std::string Scramble(std::string_view plain);

// Every regular file below dir, by path, with "/" separators.
std::vector<Entry> ReadFolder(const std::string& dir);

// Writes out as a copy of programFile followed by the package of files. out appears
// whole or not at all (a temporary file beside it is renamed); it gets programFile's
// permissions. Raises Error with a message for the user.
void WritePackage(const std::string& programFile, const std::vector<Entry>& files,
                  const Options& options, const std::string& out);

inline void PackFolder(const std::string& programFile, const std::string& dir,
                       const Options& options, const std::string& out) {
  WritePackage(programFile, ReadFolder(dir), options, out);
}

}  // namespace lumivexpack
