// Writes the e-book stub's package: a copy of the stub's program file whose title, brand and
// file-table blocks are filled in, with the package's files appended back to back in table
// order, as the packaging tool does.
//
// Each block is found by its marker, which must stand exactly twice in the program file: at
// the block's start and at its end. Only the blocks' fields are written; reserved words and
// everything outside the blocks keep the program file's bytes.
#pragma once

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "stub/DataBlockLayout.h"

namespace sievomarpack {

inline constexpr std::size_t MaxFiles = MaxFileTableEntries;
// The stub reads its program file whole with a 32-bit length, and every offset and size in
// the table is a 32-bit word: the packaged file may not be longer.
inline constexpr std::uint64_t MaxPackagedLength = 0xFFFFFFFFu;

class Error : public std::runtime_error {
  using std::runtime_error::runtime_error;
};

// The brand block's fields. Each text must leave room for its zero byte.
struct Branding {
  bool useDefaults = false;  // the stub then ignores everything below
  std::int32_t resellerNumber = 0;
  std::int32_t advertMode = 0;
  std::uint32_t showSectionC = 0;
  std::string cbid, turbo, brName, brLink, advTitle, advLink, advText;
};

struct Options {
  std::optional<std::string> title;  // none: the stub calls the publication "Ebook"
  Branding branding;
  bool showMenu = true;
};

// One file of the package, under its name in the extraction folder.
struct File {
  std::string name;
  std::string bytes;
};

// The file table as words and name bytes, written as given: a damaged table for tests can
// say any count and hold any offsets, sizes and names (up to 92 raw bytes, zero-filled).
struct RawEntry {
  std::uint32_t offset = 0;
  std::uint32_t size = 0;
  std::string name;
};
struct RawTable {
  std::uint32_t fileCount = 0;
  std::uint32_t showMenu = 1;
  std::vector<RawEntry> entries;  // at most 100
};

// Where each block starts in a program image. Raises Error unless each marker stands exactly
// twice, a block's size apart, and the blocks do not overlap.
struct BlockPlaces {
  std::size_t title = 0, brand = 0, fileTable = 0;
};
BlockPlaces FindBlocks(std::string_view image);

// Raises Error unless name is a bare file name that fits its field: not empty, not dots
// alone, no "/", "\", ":" or zero byte, at most 91 bytes.
void CheckName(std::string_view name);

// Raises Error unless each of the options' texts fits its field.
void CheckOptions(const Options& options);

// The table for files of these names and sizes appended back to back to a program file of
// programLength bytes. Raises Error for more than 100 files, a bad name, or a packaged file
// longer than MaxPackagedLength.
struct PlannedFile {
  std::string name;
  std::uint64_t size = 0;
};
RawTable PlanTable(std::uint64_t programLength, const std::vector<PlannedFile>& files, bool showMenu);

// Writes the title, the branding and the table into the blocks of image, in place. The table
// is written as given; texts too long for their fields raise Error.
void PatchBlocks(std::string& image, const Options& options, const RawTable& table);

// What the blocks of a packaged image hold (texts and names up to their zero bytes).
struct Blocks {
  Options options;
  RawTable table;
};
Blocks ReadBlocks(std::string_view image);

// Writes out: programFile with its blocks patched and the files appended. out appears whole
// or not at all (a temporary file beside it is renamed), with programFile's permissions; on
// failure it stays as it was. Raises Error with a message for the user.
void WritePackage(const std::string& programFile, const std::vector<File>& files,
                  const Options& options, const std::string& out);

// The same for files on disk, each under the file-name part of its path. Names and sizes are
// checked before any file is read.
void PackFiles(const std::string& programFile, const std::vector<std::string>& paths,
               const Options& options, const std::string& out);

// For tests: out is programFile with the options' title and branding, the table exactly as
// given, and appended behind the program image.
void WriteDamaged(const std::string& programFile, const Options& options, const RawTable& table,
                  const std::string& appended, const std::string& out);

}  // namespace sievomarpack
