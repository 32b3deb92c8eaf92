/*
 * Checks how the data blocks are read, first by patching them in this process's own memory, then
 * by searching built program files on disk. The fixture copies the three blocks before a test,
 * lets the test write fields through g_dataBlockTable, runs LoadBranding, LoadTitleBlock or the
 * table readers, and puts the copies back. The blocks and the two globals the loaders fill are
 * shared by the whole process, so a case that depends on a clean start has to call Reset first.
 * The last test uses no fixture: it counts markers and sentinels in the programs named by
 * BLOCK_PROGRAMS.
 */
#include "stub/DataBlocks.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "platform/testsupport/testsupport.h"

namespace {

// Writes text into a field, zero-filled behind it; text may fill the field without a zero.
template <std::size_t N>
void Put(char (&field)[N], const std::string& text) {
  // A fatal assertion returns from Put alone, so an overlong text leaves the field as it was while
  // the calling test runs on, already marked as failed.
  ASSERT_LE(text.size(), N);
  std::memset(field, 0, N);
  std::memcpy(field, text.data(), text.size());
}

// Patches the blocks in this process's own data, as the package writer patches the file,
// and puts back what was there.
class DataBlocks : public ::testing::Test {
 protected:
  void SetUp() override {
    // The copies are taken by value before the first Reset, which writes them back; in the other
    // order the blocks would be overwritten with unset members.
    savedTitle_ = *g_dataBlockTable.title;
    savedBrand_ = *g_dataBlockTable.brand;
    savedTable_ = *g_dataBlockTable.fileTable;
    Reset();
  }
  void TearDown() override { Reset(); }
  // The blocks as built, the settings and the title as before start-up.
  void Reset() {
    *g_dataBlockTable.title = savedTitle_;
    *g_dataBlockTable.brand = savedBrand_;
    *g_dataBlockTable.fileTable = savedTable_;
    // This empties image too, which LoadBranding leaves alone, so a test that watches image must
    // set it after Reset.
    BrandSettings = {};
    g_strEbookName.Empty();
  }
  TitleBlock& Title() { return *g_dataBlockTable.title; }
  BrandBlock& Brand() { return *g_dataBlockTable.brand; }
  FileTableBlock& Table() { return *g_dataBlockTable.fileTable; }

 private:
  TitleBlock savedTitle_;
  BrandBlock savedBrand_;
  FileTableBlock savedTable_;
};

// Every text of the block set to a value of its own.
void FillTexts(BrandBlock& b) {
  // Only texts are written here; the flag and the numbers stay as they are, and each case sets
  // those it needs.
  Put(b.cbid, "nick");
  Put(b.turbo, "777");
  Put(b.brName, "Brand");
  Put(b.brLink, "https://brand.example.org/");
  Put(b.advTitle, "<b>Title</b>");
  Put(b.advLink, "https://advert.example.org/");
  Put(b.advText, "line one\r\nline two");
}

// Expected values, filled by position in the tables below: advText stands before advLink, and link
// comes after both. There is no member for image, because ExpectBranding compares it with a fixed
// text.
struct Branding {
  int advertMode, showSectionC;
  std::string brName, brLink, advTitle, advText, advLink, link, cbid, turbo;
};

// The caller must put "kept" into BrandSettings.image before LoadBranding; the last check then
// proves that loading did not touch it.
void ExpectBranding(const Branding& want, const char* what) {
  const BrandSettingsRecord& s = BrandSettings;
  EXPECT_EQ(s.advertMode, want.advertMode) << what;
  EXPECT_EQ(s.showSectionC, want.showSectionC) << what;
  EXPECT_STREQ(s.brName, want.brName.c_str()) << what;
  EXPECT_STREQ(s.brLink, want.brLink.c_str()) << what;
  EXPECT_STREQ(s.advTitle, want.advTitle.c_str()) << what;
  EXPECT_STREQ(s.advText, want.advText.c_str()) << what;
  EXPECT_STREQ(s.advLink, want.advLink.c_str()) << what;
  EXPECT_STREQ(s.link, want.link.c_str()) << what;
  EXPECT_STREQ(s.cbid, want.cbid.c_str()) << what;
  EXPECT_STREQ(s.turbo, want.turbo.c_str()) << what;
  EXPECT_STREQ(s.image, "kept") << what;
}

const std::string Club = "https://club.example.com/";

}  // namespace

// SetUp has just written the saved blocks back unchanged, so this reads what the build put into
// them.
TEST_F(DataBlocks, TheBuiltBlocksGiveTheDefaultsAndAnUnmergedTable) {
  LoadBranding();
  LoadTitleBlock();
  EXPECT_STREQ(g_strEbookName, "Ebook");
  EXPECT_STREQ(BrandSettings.brName, "The Marrowfen");
  EXPECT_STREQ(BrandSettings.link, Club.c_str());
  EXPECT_TRUE(FileTableIsUnmerged());
  EXPECT_EQ(FileTableFileCount(), 0u);
  EXPECT_NE(FileTableShowMenu(), 0u);
}

TEST_F(DataBlocks, LoadBrandingTakesTheDefaultsOrTheBlockAsItStands) {
  const Branding defaults = {0, 0, "The Marrowfen", Club, "", "", "", Club, "brightmoor", "5517"};
  const Branding filled = {3, 7, "Brand", "https://brand.example.org/", "<b>Title</b>",
                           "line one\r\nline two", "https://advert.example.org/", Club, "nick", "777"};
  const struct {
    const char* what;
    std::function<void(BrandBlock&)> patch;
    Branding want;
  } cases[] = {
      {"defaults flag with texts, numbers and a reseller present",
       [](BrandBlock& b) {
         FillTexts(b);
         // The low byte of 0x100 is zero, so the flag counts as set only if the whole word is
         // tested.
         b.useDefaults = 0x100;
         b.resellerNumber = 123456;
         b.advertMode = 3;
         b.showSectionC = 7;
       },
       defaults},
      {"values as they stand; reseller 0 links the club even with a brand link",
       [](BrandBlock& b) {
         FillTexts(b);
         b.useDefaults = 0;
         // The link depends on the reseller number alone: with 0 it is the club's page, although
         // brLink holds another address.
         b.resellerNumber = 0;
         b.advertMode = 3;
         b.showSectionC = 7;
       },
       filled},
      {"empty texts stay empty",
       [](BrandBlock& b) {
         b.useDefaults = 0;
         // A negative mode is passed on unchanged. The fields not set here keep their built
         // contents from Reset, which is where the empty texts come from.
         b.advertMode = -2;
       },
       {-2, 0, "", "", "", "", "", Club, "", ""}},
      {"texts that fill their fields are cut at the field's end",
       [](BrandBlock& b) {
         b.useDefaults = 0;
         // Each text from here on is as long as its field, so no zero byte ends it and the reader
         // has to stop by the field's size.
         Put(b.cbid, std::string(40, 'c'));
         Put(b.turbo, std::string(20, 't'));
         Put(b.brName, std::string(100, 'n'));
         Put(b.brLink, std::string(100, 'l'));
         Put(b.advTitle, std::string(500, 'T'));
         Put(b.advLink, std::string(100, 'L'));
         Put(b.advText, std::string(2096, 'x'));
         // Four bytes of the letter "A": a text read that ran on into this word would show them at
         // its end.
         b.reserved3056 = 0x41414141;
       },
       {0, 0, std::string(100, 'n'), std::string(100, 'l'), std::string(500, 'T'), std::string(2096, 'x'),
        std::string(100, 'L'), Club, std::string(40, 'c'), std::string(20, 't')}},
  };
  for (const auto& c : cases) {
    // Without this a case would inherit the fields patched by the one before it.
    Reset();
    c.patch(Brand());
    BrandSettings.image = "kept";
    LoadBranding();
    ExpectBranding(c.want, c.what);
  }
}

// The number is tested for 0 first, then 100000 is taken off in 32 bits: 123456 gives 23456, and
// 99999 gives -1. INT32_MIN less 100000 is -2147583648, which wraps by 2^32 to 2147383648;
// INT32_MIN + 99999 lands one below the minimum and so becomes INT32_MAX.
TEST_F(DataBlocks, TheResellerLinkCarriesTheNumberLess100000Wrapping) {
  const struct {
    std::int32_t resellerNumber;
    const char* link;
  } cases[] = {
      {0, "https://club.example.com/"},
      {100000, "https://stub.example.com/info/?r=0"},
      {99999, "https://stub.example.com/info/?r=-1"},
      {123456, "https://stub.example.com/info/?r=23456"},
      {-5, "https://stub.example.com/info/?r=-100005"},
      {INT32_MIN, "https://stub.example.com/info/?r=2147383648"},
      {INT32_MIN + 99999, "https://stub.example.com/info/?r=2147483647"},
      {INT32_MAX, "https://stub.example.com/info/?r=2147383647"},
  };
  for (const auto& c : cases) {
    // There is no Reset between these cases, so each load also has to replace the link left by the
    // previous one.
    Brand().useDefaults = 0;
    Brand().resellerNumber = c.resellerNumber;
    LoadBranding();
    EXPECT_STREQ(BrandSettings.link, c.link) << c.resellerNumber;
  }
}

// Any nonzero word selects "Ebook", even one with just its top bit set, and then the title's
// contents do not matter. With 0 the title ends at its first zero byte, so "A\0B" gives "A", or
// after its 60 bytes.
TEST_F(DataBlocks, LoadTitleBlockTakesEbookOrTheTitleAsItStands) {
  const struct {
    std::uint32_t useDefaultTitle;
    std::string title;
    const char* want;
  } cases[] = {
      {1, "My Book", "Ebook"},
      {0x80000000u, "", "Ebook"},
      {0, "My Book", "My Book"},
      {0, "", ""},
      {0, std::string("A\0B", 3), "A"},
      {0, std::string(60, 'T'), "TTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTT"},
  };
  for (const auto& c : cases) {
    Title().useDefaultTitle = c.useDefaultTitle;
    Put(Title().title, c.title);
    // Nonzero text in the reserved field makes a 60-byte title that is read too far come out
    // longer than expected.
    Put(Title().reserved160, "the name that follows the title");
    LoadTitleBlock();
    EXPECT_STREQ(g_strEbookName, c.want) << c.useDefaultTitle << " " << c.title;
  }
}

TEST_F(DataBlocks, TheFileTableReadsAsItStandsAndNeverPastItsHundredEntries) {
  FileTableBlock& t = Table();
  // More than the table's 100 entries, to show that the count is returned without being limited.
  t.fileCount = 250;
  t.showMenu = 0;
  // Writing entry 0 also destroys the sentinel at the start of the entries, which is why the table
  // counts as merged below.
  t.entries[0] = {4096, 12, {}};
  // The length 14 carries the zero byte and "junk" into the field; the name must still end after
  // "index.htm".
  Put(t.entries[0].name, std::string("index.htm\0junk", 14));
  t.entries[99] = {0xFFFFFFF0u, 0xFFFFFFFFu, {}};
  Put(t.entries[99].name, std::string(92, 'z'));
  // With the marker's first byte changed to a letter, reading the 92-byte name too far would add
  // an "X".
  t.endMarker[0] = 'X';  // right behind the last entry's name

  EXPECT_FALSE(FileTableIsUnmerged());
  EXPECT_EQ(FileTableFileCount(), 250u);
  EXPECT_EQ(FileTableShowMenu(), 0u);
  FileTableEntry first = FileTableEntryAt(0);
  EXPECT_EQ(first.offset, 4096u);
  EXPECT_EQ(first.size, 12u);
  EXPECT_STREQ(FileTableEntryName(first), "index.htm");
  FileTableEntry last = FileTableEntryAt(99);
  EXPECT_EQ(last.offset, 0xFFFFFFF0u);
  EXPECT_EQ(last.size, 0xFFFFFFFFu);
  EXPECT_STREQ(FileTableEntryName(last), std::string(92, 'z').c_str());
  // 100 is the first index outside the table, and 0xFFFFFFFF the largest a DWORD can hold.
  for (DWORD index : {100u, 250u, 0xFFFFFFFFu}) {
    FileTableEntry outside = FileTableEntryAt(index);
    EXPECT_EQ(outside.offset, 0u);
    EXPECT_EQ(outside.size, 0u);
    EXPECT_STREQ(FileTableEntryName(outside), "");
  }
}

TEST_F(DataBlocks, TheTableIsUnmergedOnlyWhileAllFiftySentinelBytesStand) {
  const std::string_view sentinel = NotMergedSentinel();
  auto* entries = reinterpret_cast<unsigned char*>(Table().entries);
  // A plausible count does not make the table merged; only the sentinel bytes decide.
  Table().fileCount = 3;
  EXPECT_TRUE(FileTableIsUnmerged());
  // The first, an inner and the last of the 50 bytes, each with one bit flipped. The byte is
  // restored before the next round, so a single change has to be enough.
  for (std::size_t at : {std::size_t(0), std::size_t(7), std::size_t(49)}) {
    entries[at] ^= 1;
    EXPECT_FALSE(FileTableIsUnmerged()) << at;
    entries[at] = static_cast<unsigned char>(sentinel[at]);
  }
  entries[50] = 'x';  // behind the sentinel: not looked at
  EXPECT_TRUE(FileTableIsUnmerged());
}

// The programs' files as built: each marker at its block's start and end and nowhere else,
// the sentinel once, at the start of the entries.
TEST(BuiltPrograms, CarryEachMarkerTwiceAndTheSentinelOnce) {
  std::vector<std::string> programs;
  std::string list = BLOCK_PROGRAMS;
  // Splits the list at "|". The condition is <= so that an empty part after a final "|" is still
  // taken; once bar is the list's size, from becomes size + 1 and the loop ends.
  for (std::size_t from = 0, bar; from <= list.size(); from = bar + 1) {
    bar = list.find('|', from);
    if (bar == std::string::npos) bar = list.size();
    programs.push_back(list.substr(from, bar - from));
  }
  const struct {
    const char* block;
    std::string_view marker;
    std::size_t size;
  } blocks[] = {
      {"title", TitleMarker(), sizeof(TitleBlock)},
      {"brand", BrandMarker(), sizeof(BrandBlock)},
      {"file table", FileTableMarker(), sizeof(FileTableBlock)},
  };
  // Collects the offset of each occurrence, overlapping ones included, since the search resumes
  // one byte after the last hit.
  auto places = [](const std::string& image, std::string_view text) {
    std::vector<std::size_t> found;
    for (std::size_t at = image.find(text); at != std::string::npos; at = image.find(text, at + 1))
      found.push_back(at);
    return found;
  };
  for (const std::string& program : programs) {
    std::string image = testsupport::ReadFile(program);
    ASSERT_FALSE(image.empty()) << program;
    std::size_t tableStart = 0;
    for (const auto& b : blocks) {
      std::vector<std::size_t> at = places(image, b.marker);
      ASSERT_EQ(at.size(), 2u) << program << ": " << b.block;
      // The first marker begins the block and the second ends it, so their starts lie the block's
      // size less one marker apart.
      EXPECT_EQ(at[1] - at[0], b.size - MarkerLength) << program << ": " << b.block;
      if (b.marker == FileTableMarker()) tableStart = at[0];
    }
    std::vector<std::size_t> sentinel = places(image, NotMergedSentinel());
    ASSERT_EQ(sentinel.size(), 1u) << program;
    // The sentinel must stand exactly where the entries begin; anywhere else FileTableIsUnmerged
    // would not find it.
    EXPECT_EQ(sentinel[0], tableStart + offsetof(FileTableBlock, entries)) << program;
  }
}
