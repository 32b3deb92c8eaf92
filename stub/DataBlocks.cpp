#include "stub/DataBlocks.h"

#include <bit>
#include <cstring>
#include <string>
#include <string_view>

static_assert(std::endian::native == std::endian::little,
              "the blocks' build-time words are laid out as the file format's little-endian ones");

namespace {

// The blocks are built at compile time from the marker texts, so that no copy of a marker
// lands anywhere else in the program file.
consteval void PutMarker(char (&field)[MarkerLength], std::string_view marker) {
  for (std::size_t i = 0; i < MarkerLength; ++i) field[i] = marker[i];
}

// The sentinel's bytes by rule, so that the run-time test holds no copy of them.
constexpr char SentinelByte(std::size_t i) { return char('0' + (i + 1) % 10); }

consteval bool SentinelFollowsItsRule() {
  for (std::size_t i = 0; i < NotMergedSentinelLength; ++i)
    if (NotMergedSentinel()[i] != SentinelByte(i)) return false;
  return true;
}
static_assert(SentinelFollowsItsRule());

consteval TitleBlock BuiltTitleBlock() {
  TitleBlock b{};
  PutMarker(b.startMarker, TitleMarker());
  PutMarker(b.endMarker, TitleMarker());
  b.useDefaultTitle = 1;
  return b;
}

consteval BrandBlock BuiltBrandBlock() {
  BrandBlock b{};
  PutMarker(b.startMarker, BrandMarker());
  PutMarker(b.endMarker, BrandMarker());
  b.useDefaults = 1;
  return b;
}

consteval std::uint32_t SentinelWord(std::size_t at) {
  std::uint32_t w = 0;
  for (std::size_t i = 0; i < 4; ++i) w |= std::uint32_t(std::uint8_t(SentinelByte(at + i))) << (8 * i);
  return w;
}

consteval FileTableBlock BuiltFileTableBlock() {
  FileTableBlock b{};
  PutMarker(b.startMarker, FileTableMarker());
  PutMarker(b.endMarker, FileTableMarker());
  b.showMenu = 1;
  // The sentinel spans the first entry's two words and the start of its name.
  FileTableEntry& first = b.entries[0];
  first.offset = SentinelWord(0);
  first.size = SentinelWord(4);
  for (std::size_t i = 8; i < NotMergedSentinelLength; ++i) first.name[i - 8] = SentinelByte(i);
  return b;
}

}  // namespace

// Not const and not static: they stay in writable initialised data, and nothing may assume
// that their bytes are the ones built here.
[[gnu::used]] constinit TitleBlock g_titleBlock = BuiltTitleBlock();
[[gnu::used]] constinit BrandBlock g_brandBlock = BuiltBrandBlock();
[[gnu::used]] constinit FileTableBlock g_fileTableBlock = BuiltFileTableBlock();

const char ClubHomeUrl[] = "https://club.example.com/";
char ResellerInfoUrlFormat[] = "https://stub.example.com/info/?r=%d";

[[gnu::used]] constinit DataBlockTable g_dataBlockTable = {&g_titleBlock, ResellerInfoUrlFormat,
                                                            &g_brandBlock, &g_fileTableBlock};

BrandSettingsRecord BrandSettings;
CString g_strEbookName;

namespace {

using Bytes = const volatile unsigned char*;

// Every read goes through the table and through volatile accesses, so the compiler can
// neither skip a read nor fold a block's build-time bytes into the code.
template <class T>
Bytes Through(T* const& slot) {
  T* block = *static_cast<T* const volatile*>(&slot);
  return static_cast<Bytes>(static_cast<const volatile void*>(block));
}

DWORD Word(Bytes b, std::size_t at) {
  return DWORD(b[at]) | DWORD(b[at + 1]) << 8 | DWORD(b[at + 2]) << 16 | DWORD(b[at + 3]) << 24;
}

// Up to the first zero byte, never past the field.
CString Text(Bytes b, std::size_t at, std::size_t width) {
  std::string text;
  for (std::size_t i = 0; i < width; ++i) {
    char c = char(b[at + i]);
    if (c == '\0') break;
    text += c;
  }
  return CString(text.data(), int(text.size()));
}

// The brand block's texts and the settings they fill.
struct BrandText {
  std::size_t offset, width;
  CString BrandSettingsRecord::*setting;
};
const BrandText BrandTexts[] = {
    {offsetof(BrandBlock, brName), sizeof(BrandBlock::brName), &BrandSettingsRecord::brName},
    {offsetof(BrandBlock, brLink), sizeof(BrandBlock::brLink), &BrandSettingsRecord::brLink},
    {offsetof(BrandBlock, advTitle), sizeof(BrandBlock::advTitle), &BrandSettingsRecord::advTitle},
    {offsetof(BrandBlock, advText), sizeof(BrandBlock::advText), &BrandSettingsRecord::advText},
    {offsetof(BrandBlock, advLink), sizeof(BrandBlock::advLink), &BrandSettingsRecord::advLink},
    {offsetof(BrandBlock, cbid), sizeof(BrandBlock::cbid), &BrandSettingsRecord::cbid},
    {offsetof(BrandBlock, turbo), sizeof(BrandBlock::turbo), &BrandSettingsRecord::turbo},
};

CString ResellerLink(std::int32_t resellerNumber) {
  // Wraps instead of overflowing: the number is the block's, any 32-bit value may stand there.
  auto number = std::int32_t(std::uint32_t(resellerNumber) - 100000u);
  CString format = Text(Through(g_dataBlockTable.resellerInfoUrlFormat), 0, sizeof ResellerInfoUrlFormat);
  CString link;
  link.Format(format, int(number));
  return link;
}

}  // namespace

void LoadBranding() {
  Bytes b = Through(g_dataBlockTable.brand);
  BrandSettingsRecord& s = BrandSettings;
  if (Word(b, offsetof(BrandBlock, useDefaults)) != 0) {
    s.advertMode = 0;
    s.showSectionC = 0;
    s.brName = "The Marrowfen";
    s.brLink = ClubHomeUrl;
    s.link = ClubHomeUrl;
    s.advTitle = "";
    s.advText = "";
    s.advLink = "";
    s.cbid = "brightmoor";
    s.turbo = "5517";
    return;
  }
  s.advertMode = int(std::int32_t(Word(b, offsetof(BrandBlock, advertMode))));
  s.showSectionC = int(std::int32_t(Word(b, offsetof(BrandBlock, showSectionC))));
  for (const BrandText& t : BrandTexts) s.*t.setting = Text(b, t.offset, t.width);
  auto resellerNumber = std::int32_t(Word(b, offsetof(BrandBlock, resellerNumber)));
  s.link = resellerNumber != 0 ? ResellerLink(resellerNumber) : CString(ClubHomeUrl);
}

void LoadTitleBlock() {
  Bytes t = Through(g_dataBlockTable.title);
  if (Word(t, offsetof(TitleBlock, useDefaultTitle)) != 0)
    g_strEbookName = "Ebook";
  else
    g_strEbookName = Text(t, offsetof(TitleBlock, title), sizeof(TitleBlock::title));
}

bool FileTableIsUnmerged() {
  Bytes entries = Through(g_dataBlockTable.fileTable) + offsetof(FileTableBlock, entries);
  for (std::size_t i = 0; i < NotMergedSentinelLength; ++i)
    if (char(entries[i]) != SentinelByte(i)) return false;
  return true;
}

DWORD FileTableFileCount() { return Word(Through(g_dataBlockTable.fileTable), offsetof(FileTableBlock, fileCount)); }

DWORD FileTableShowMenu() { return Word(Through(g_dataBlockTable.fileTable), offsetof(FileTableBlock, showMenu)); }

FileTableEntry FileTableEntryAt(DWORD index) {
  FileTableEntry entry{};
  if (index >= MaxFileTableEntries) return entry;
  Bytes e = Through(g_dataBlockTable.fileTable) + offsetof(FileTableBlock, entries) + index * sizeof(FileTableEntry);
  entry.offset = Word(e, offsetof(FileTableEntry, offset));
  entry.size = Word(e, offsetof(FileTableEntry, size));
  for (std::size_t i = 0; i < sizeof entry.name; ++i) entry.name[i] = char(e[offsetof(FileTableEntry, name) + i]);
  return entry;
}

CString FileTableEntryName(const FileTableEntry& entry) {
  std::size_t n = 0;
  while (n < sizeof entry.name && entry.name[n] != '\0') ++n;
  return CString(entry.name, int(n));
}

bool IsBareFileName(const FileTableEntry& entry, const CString& name) {
  if (!std::memchr(entry.name, '\0', sizeof entry.name)) return false;
  std::string_view n(static_cast<LPCTSTR>(name), std::size_t(name.GetLength()));
  return !n.empty() && n.find_first_not_of('.') != std::string_view::npos &&
         n.find_first_of("\\/:") == std::string_view::npos;
}
