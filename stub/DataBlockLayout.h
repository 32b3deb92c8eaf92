// The layout of the three blocks in the stub's initialised data that the package writer
// patches: the title, the reseller's branding and the file table. Shared by the stub, which
// only reads them, and the package writer, which finds them by their markers and writes them.
//
// Each block begins and ends with the same 60-character marker, stored without a zero byte.
// Integers are 32-bit little-endian; texts end with a zero byte inside their field.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

inline constexpr std::size_t MarkerLength = 60;
inline constexpr std::size_t MaxFileTableEntries = 100;
inline constexpr std::size_t NotMergedSentinelLength = 50;

// The marker texts and the sentinel, for compile-time use. The stub builds its blocks from
// them and must not keep them anywhere else: the package writer requires each marker to
// stand exactly twice in the program file, and an unprocessed file holds the sentinel once.
consteval std::string_view TitleMarker() {
  return "dbaxr[ut095noosernf34985y9237yrjnlms84thzcne9hwjoelkm8u59843";
}
consteval std::string_view BrandMarker() {
  return "zovmrrok095noosernf34985y9237yrjnlms84thzcne9hwjoelkm8u59843";
}
consteval std::string_view FileTableMarker() {
  return "pmaxr[ut095noosernf34985y9237yrjnlms84thzcne9hwjoelkm8u59843";
}
// Stands at the start of the file table's entries until the package writer fills them.
consteval std::string_view NotMergedSentinel() {
  return "12345678901234567890123456789012345678901234567890";
}

struct TitleBlock {
  char startMarker[MarkerLength];
  std::uint32_t useDefaultTitle;  // nonzero: the title is "Ebook"
  char reserved64[36];
  char title[60];
  char reserved160[100];
  char reserved260[796];
  std::uint32_t reserved1056;
  char endMarker[MarkerLength];
};

struct BrandBlock {
  char startMarker[MarkerLength];
  std::uint32_t useDefaults;    // nonzero: every branding value takes its default
  std::int32_t resellerNumber;  // 0: the club's home page; else the reseller page of number - 100000
  std::uint32_t reserved68;
  std::int32_t advertMode;
  std::uint32_t showSectionC;
  char reserved80[20];
  char cbid[40];
  char turbo[20];
  char brName[100];
  char brLink[100];
  char advTitle[500];
  char advLink[100];  // lies before advText, unlike their order in the settings
  char advText[2096];
  std::uint32_t reserved3056;
  char endMarker[MarkerLength];
};

// One appended file: where its bytes lie in the program file and its name in the extraction
// folder (zero-terminated within the 92 bytes in a well-formed table).
struct FileTableEntry {
  std::uint32_t offset;  // absolute, from the program file's first byte
  std::uint32_t size;
  char name[92];
};

struct FileTableBlock {
  char startMarker[MarkerLength];
  std::uint32_t fileCount;  // used entries, at most 100 in a well-formed table
  std::uint32_t reserved64[2];
  std::uint32_t showMenu;  // 0: the main window's menu is removed
  std::uint32_t reserved76[21];
  FileTableEntry entries[MaxFileTableEntries];
  char endMarker[MarkerLength];
};

static_assert(TitleMarker().size() == MarkerLength && BrandMarker().size() == MarkerLength &&
              FileTableMarker().size() == MarkerLength);
static_assert(NotMergedSentinel().size() == NotMergedSentinelLength);

static_assert(sizeof(TitleBlock) == 1120);
static_assert(offsetof(TitleBlock, useDefaultTitle) == 60);
static_assert(offsetof(TitleBlock, title) == 100);
static_assert(offsetof(TitleBlock, reserved160) == 160);
static_assert(offsetof(TitleBlock, reserved260) == 260);
static_assert(offsetof(TitleBlock, reserved1056) == 1056);
static_assert(offsetof(TitleBlock, endMarker) == 1060);

static_assert(sizeof(BrandBlock) == 3120);
static_assert(offsetof(BrandBlock, useDefaults) == 60);
static_assert(offsetof(BrandBlock, resellerNumber) == 64);
static_assert(offsetof(BrandBlock, advertMode) == 72);
static_assert(offsetof(BrandBlock, showSectionC) == 76);
static_assert(offsetof(BrandBlock, cbid) == 100);
static_assert(offsetof(BrandBlock, turbo) == 140);
static_assert(offsetof(BrandBlock, brName) == 160);
static_assert(offsetof(BrandBlock, brLink) == 260);
static_assert(offsetof(BrandBlock, advTitle) == 360);
static_assert(offsetof(BrandBlock, advLink) == 860);
static_assert(offsetof(BrandBlock, advText) == 960);
static_assert(offsetof(BrandBlock, reserved3056) == 3056);
static_assert(offsetof(BrandBlock, endMarker) == 3060);

static_assert(sizeof(FileTableEntry) == 100);
static_assert(offsetof(FileTableEntry, size) == 4);
static_assert(offsetof(FileTableEntry, name) == 8);

static_assert(sizeof(FileTableBlock) == 10220);
static_assert(offsetof(FileTableBlock, fileCount) == 60);
static_assert(offsetof(FileTableBlock, showMenu) == 72);
static_assert(offsetof(FileTableBlock, entries) == 160);
static_assert(offsetof(FileTableBlock, endMarker) == 10160);
