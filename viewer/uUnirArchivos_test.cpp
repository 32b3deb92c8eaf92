/*
 * Builds small packages in memory, runs the package reader on them and compares what it gives
 * back: fields, bytes, keys, stream positions and exception texts. Most extraction tests take the
 * same path: a list text and file contents go through Package and Save, then Extract turns the
 * outcome into one string that a table of cases can hold. The scrambling rule is written out again
 * here with its own numbers, so the reader is not checked against itself. A replaced global
 * operator new records the largest request, and the tests that limit memory reset that record just
 * before the call they measure.
 */
#include "viewer/uUnirArchivos.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>
#include <random>
#include <string>
#include <vector>

#include "platform/vcl/SysUtils.h"
#include "testsupport.h"

// The largest single allocation since the last reset: a size field must never make the
// reader ask for more memory than the package file holds.
namespace {
// Constant-initialized, so it is ready before the first allocation, even one made while other
// globals are being constructed.
std::atomic<size_t> largestAllocation{0};
}
// Replaces the allocator for the whole test program; the standard array form of new ends up here
// too, so the buffers of vectors, strings and streams that use it are counted.
void* operator new(size_t size) {
  size_t seen = largestAllocation.load(std::memory_order_relaxed);
  // Keeps a running maximum without a lock. A failed exchange reloads seen with the current value,
  // so the loop ends once the record is at least size, whichever thread put it there.
  while (size > seen && !largestAllocation.compare_exchange_weak(seen, size)) {
  }
  // malloc(0) may answer null, which would look like exhausted memory here, so a request for 0
  // bytes asks for 1.
  if (void* p = std::malloc(size ? size : 1)) return p;
  throw std::bad_alloc();
}

namespace {

// A package made by hand from the format's rule, with a scrambler of its own.
std::string Scramble(const std::string& plain) {
  // The key advances by the scrambled byte, not the plain one. For "ab": 'a' is 0x61 ^ 0x6B =
  // 0x0A, the key becomes (0x6B1D + 0x0A) * 0x8F35 + 0x3C6F = 0x3482 modulo 65536, and 'b' is 0x62
  // ^ 0x34 = 0x56.
  std::uint16_t key = 0x6B1D;
  std::string out;
  for (unsigned char p : plain) {
    unsigned char c = p ^ (key >> 8);
    out += char(c);
    key = std::uint16_t((key + c) * 0x8F35u + 0x3C6Fu);
  }
  return out;
}

// The rule, one byte after another, in place; answers the key after the last byte.
std::uint16_t DescrambleByRule(std::string& bytes, std::uint16_t key) {
  for (char& b : bytes) {
    // The scrambled byte is kept before b is overwritten, because the key step below needs it and
    // not the plain byte.
    unsigned char c = static_cast<unsigned char>(b);
    b = char(c ^ (key >> 8));
    key = std::uint16_t((key + c) * 0x8F35u + 0x3C6Fu);
  }
  return key;
}

std::string Int32LE(std::int32_t v) {
  // The shifts work on the unsigned value, so negative numbers come out in two's complement: -1
  // gives four 0xFF bytes, and 5 gives 05 00 00 00.
  std::uint32_t u = std::uint32_t(v);
  return {char(u), char(u >> 8), char(u >> 16), char(u >> 24)};
}

// The text may have at most 255 characters: the field has that many places after its length byte,
// and a single byte cannot count further. Unused places stay zero.
std::string ShortString(const std::string& text) {
  std::string field(256, '\0');
  field[0] = char(text.size());
  text.copy(field.data() + 1, text.size());
  return field;
}

// Gives 4 + 4 + 256 + 256 = 520 bytes. Offset and size are written as given, without any check,
// which lets the damage tests pass values that do not fit the file.
std::string Trailer(std::int32_t listOffset, std::int32_t listSize,
                    const std::string& folder = "C:\\Books\\Demo\\",
                    const std::string& product = "Lumivex 1.0|0f8e3c2a-1b4d-4e5f-8a9b-0c1d2e3f4a5b") {
  return Int32LE(listOffset) + Int32LE(listSize) + ShortString(folder) + ShortString(product);
}

// The literal is split after "\x7F" because a hexadecimal escape takes every hex digit that
// follows, and the E of "ELF" is one.
const std::string Image = "\x7F" "ELF the viewer program image";

// image + scrambled list + each file scrambled on its own + trailer.
std::string Package(const std::string& listText, const std::vector<std::string>& files,
                    const std::string& folder = "C:\\Books\\Demo\\") {
  // The list starts right after the image, so Image.size() is its offset, and scrambling keeps
  // lengths, so the plain list's size is also its size on disk. Each file starts again from the
  // initial key. The sizes written in listText are not compared with the real files, so a case may
  // state wrong ones.
  std::string bytes = Image + Scramble(listText);
  for (const std::string& f : files) bytes += Scramble(f);
  return bytes + Trailer(std::int32_t(Image.size()), std::int32_t(listText.size()), folder);
}

std::string Save(const std::string& bytes, const std::string& name = "viewer.exe") {
  return testsupport::WriteFile(testsupport::TestDir() + "/" + name, bytes);
}

std::string Contents(TMemoryStream& m) {
  // Takes the whole stream whatever its position, so bytes in front of the extracted ones are
  // compared as well.
  return std::string(static_cast<const char*>(m.Memory()), size_t(m.Size()));
}

// The exception text of f(), or "" when it raises nothing.
template <class F>
std::string Raised(F f) {
  // Only Exception and what derives from it is caught. Another type, such as the std::bad_alloc
  // thrown by operator new above, leaves this function and fails the test.
  try {
    f();
  } catch (const Exception& e) {
    return e.Message();
  }
  return "";
}

// Extracts name; answers the bytes, "<false>", or the exception's text in brackets.
std::string Extract(const std::string& package, const std::string& name) {
  TMemoryStream m;
  // A false result is turned into an exception, so one string carries all three outcomes. The
  // brackets added below keep an error's text from being taken for file contents.
  std::string error = Raised([&] {
    if (!ExtractFile(package, name, &m)) throw Exception("<false>");
  });
  if (!error.empty()) return error == "<false>" ? error : "[" + error + "]";
  return Contents(m);
}

}  // namespace

TEST(GetFieldZero, SplitsAtTheSeparator) {
  const struct {
    const char* text;
    int index;
    const char* field;
  } cases[] = {
      {"a|b|c", 0, "a"}, {"a|b|c", 1, "b"},  {"a|b|c", 2, "c"},         {"a|b|c", 3, ""},
      {"a|b|c", -1, ""}, {"a|b|c", -2147483647 - 1, ""}, {"a||c", 1, ""}, {"abc", 1, ""},
      {"abc", 0, "abc"}, {"", 0, ""},       {"|x", 0, ""},             {"n|120|more", 1, "120"},
  };
  // An empty result stands both for a field that is empty ("a||c", 1) and for one that does not
  // exist ("abc", 1). The lowest int in the table is written as -2147483647 - 1 because 2147483648
  // does not fit an int before the minus is applied.
  for (const auto& c : cases)
    EXPECT_EQ(GetFieldZero(c.text, '|', c.index), c.field) << c.text << " " << c.index;
}

TEST(Descramble, UndoesTheWritersRuleAndAppendsAtTheDestination) {
  // The scrambled bytes of "abc|3\r\n" from the initial key.
  const unsigned char known[] = {0x0A, 0x56, 0xB6, 0x8A, 0x05, 0x0A, 0x47};
  // Pins this file's own scrambler to fixed bytes first; otherwise the same mistake in the
  // scrambler and the reader would cancel out below.
  EXPECT_EQ(Scramble("abc|3\r\n"), std::string(reinterpret_cast<const char*>(known), 7));

  std::string all;
  // 7 is odd, so i * 7 runs through all 256 byte values in each round of 256, and i / 256 shifts
  // the second and third rounds by one and two.
  for (int i = 0; i < 256 * 3; ++i) all += char(i * 7 + i / 256);
  for (const std::string& plain : {std::string("abc|3\r\n"), all}) {
    TMemoryStream source, dest;
    std::string scrambled = Scramble(plain);
    // Writing leaves the source positioned at its end, so the call below gets its bytes only if it
    // rewinds. The destination stands after "xy", and the plain bytes must follow there.
    source.WriteBuffer(scrambled.data(), int(scrambled.size()));
    dest.WriteBuffer("xy", 2);
    Descramble(&source, &dest, InitialKey);  // reads the source from its start
    EXPECT_EQ(Contents(dest), "xy" + plain);
    EXPECT_EQ(dest.Position(), Int64(2 + plain.size()));
  }

  TMemoryStream empty, dest;
  Descramble(&empty, &dest, InitialKey);
  EXPECT_EQ(dest.Size(), 0);
}

TEST(DescrambleBuffer, GivesTheRulesBytesAndKeyAtAnyLengthFromAnyKey) {
  // The seed is fixed, so a failing length and key fail again on the next run.
  std::mt19937 random(20240611);
  // 2^20 is a multiple of 16 and 37 is 2 * 16 + 5, so the full length ends with 5 bytes that do
  // not fill a block.
  std::string data((1 << 20) + 37, '\0');
  for (char& c : data) c = char(random());
  // Blocks of the fast path are 16 bytes; the reader's pieces 4 KB.
  const size_t lengths[] = {0,  1,  2,  7,   8,    9,    15,   16,    17,    31,         32, 33,
                            63, 64, 65, 255, 4095, 4096, 4097, 65535, 65537, data.size()};
  // Only the key's high byte is mixed into the data, so 0, 1 and 0x00FF leave the first byte
  // unchanged, while 0x8000 and 0xFFFF have the top bit set, which is the sign bit in a signed
  // 16-bit lane.
  const std::uint16_t keys[] = {InitialKey, 0, 1, 0x00FF, 0x8000, 0xFFFF, std::uint16_t(random())};
  for (size_t length : lengths) {
    for (std::uint16_t key : keys) {
      std::string expected = data.substr(0, length), fast = expected;
      std::uint16_t expectedKey = DescrambleByRule(expected, key);
      std::uint16_t fastKey = DescrambleBuffer(reinterpret_cast<BYTE*>(fast.data()), length, key);
      // Compared inside EXPECT_TRUE so that a mismatch does not print two strings of up to a
      // megabyte.
      EXPECT_TRUE(fast == expected) << length << " bytes from key " << key;
      EXPECT_EQ(fastKey, expectedKey) << length << " bytes from key " << key;
    }
  }

  // Piece by piece, each piece starting with the key the last one answered.
  std::string expected = data, pieces = data;
  DescrambleByRule(expected, InitialKey);
  WORD key = InitialKey;
  for (size_t at = 0; at < pieces.size();) {
    // Pieces hold 0 to 299 bytes, so they start at odd places within the 16-byte blocks. A piece
    // of 0 bytes must hand the key back unchanged.
    size_t n = std::min<size_t>(random() % 300, pieces.size() - at);
    key = DescrambleBuffer(reinterpret_cast<BYTE*>(pieces.data() + at), n, key);
    at += n;
  }
  EXPECT_TRUE(pieces == expected);
}

TEST(ReadTrailer, ReadsTheLast520BytesOrZeros) {
  std::string package = Save(Package("a|1\r\n", {"x"}, "C:\\Src\\"));
  TPackageTrailer t;
  ReadTrailer(package, t);
  EXPECT_EQ(t.ListOffset, std::int32_t(Image.size()));
  EXPECT_EQ(t.ListSize, 5);
  EXPECT_EQ(TrailerString(t.SourceFolder), "C:\\Src\\");
  EXPECT_EQ(TrailerString(t.ProductInfo), "Lumivex 1.0|0f8e3c2a-1b4d-4e5f-8a9b-0c1d2e3f4a5b");

  // A length byte of 255 takes exactly 255 characters.
  std::string full = Trailer(-1, 7, std::string(255, 'f'), std::string(255, 'p'));
  // This file is nothing but a trailer, exactly 520 bytes, the shortest one that is read. The
  // offset of -1 must come back as it is, since ReadTrailer does not judge ranges; that happens
  // when the list is read.
  ReadTrailer(Save(full, "full.exe"), t);
  EXPECT_EQ(t.ListOffset, -1);
  EXPECT_EQ(TrailerString(t.SourceFolder), std::string(255, 'f'));
  EXPECT_EQ(TrailerString(t.ProductInfo), std::string(255, 'p'));

  for (size_t size : {size_t(0), size_t(519)}) {
    // The fill makes leftovers visible: a field that ReadTrailer did not clear would still hold
    // 0xAA. 519 is one byte short of a trailer.
    std::memset(&t, 0xAA, sizeof t);
    ReadTrailer(Save(std::string(size, '\x55'), "short.exe"), t);
    TPackageTrailer zero{};
    // The struct's fields add up to its 520 bytes, so there is no padding that could differ.
    EXPECT_EQ(std::memcmp(&t, &zero, sizeof t), 0) << size;
  }

  std::string missing = testsupport::TestDir() + "/missing.exe";
  EXPECT_EQ(Raised([&] { ReadTrailer(missing, t); }), missing + " could not be opened.");
  EXPECT_EQ(Raised([&] { ReadTrailer(testsupport::TestDir(), t); }),
            testsupport::TestDir() + " could not be opened.");
}

TEST(LoadFileList, DescramblesTheListAndReplacesTheLines) {
  std::string package = Save(Package("c:/books/demo/a.htm|1\r\nc:/books/demo/b.gif|2\nlast|3\r\n",
                                     {"a", "bb", "ccc"}));
  TStringList list;
  list.Add("old");
  LoadFileList(package, &list);
  ASSERT_EQ(list.Count(), 3);
  EXPECT_EQ(list[0], "c:/books/demo/a.htm|1");
  EXPECT_EQ(list[1], "c:/books/demo/b.gif|2");
  EXPECT_EQ(list[2], "last|3");
}

TEST(LoadFileList, DamagedTrailersRaiseAndAllocateNoMoreThanTheFileHolds) {
  const std::string list = "c:/books/demo/a.htm|1\r\n";
  // A sound image, list and file without a trailer; most cases below add one with a single wrong
  // number. Files shorter than a trailer and trailers of zeros both end up with list size 0, hence
  // the same message.
  const std::string body = Image + Scramble(list) + "a";
  const std::int32_t offset = std::int32_t(Image.size()), size = std::int32_t(list.size());
  const std::string missing = testsupport::TestDir() + "/missing.exe";
  const struct {
    const char* what;
    std::string bytes;
    const char* error;
  } cases[] = {
      {"shorter than a trailer", std::string(300, 'x'), "List load error!"},
      {"all-zero trailer", std::string(600, '\0'), "List load error!"},
      {"list size 0", body + Trailer(offset, 0), "List load error!"},
      {"list runs past the end", body + Trailer(offset, 5000), "Stream read error"},
      {"huge list size", body + Trailer(offset, 0x7FFFFFFF), "Stream read error"},
      {"list starts past the end", body + Trailer(100000, size), "Stream read error"},
      {"huge list offset", body + Trailer(0x7FFFFFFF, size), "Stream read error"},
      {"negative list offset", body + Trailer(-10, size), "Stream read error"},
      {"most negative list offset", body + Trailer(-2147483647 - 1, size), "Stream read error"},
      {"negative list size", body + Trailer(offset, -1), "Stream read error"},
      {"most negative list size", body + Trailer(offset, -2147483647 - 1), "Stream read error"},
  };
  for (const auto& c : cases) {
    std::string package = Save(c.bytes);
    TStringList lines;
    // Reset after the package is built and saved, so only the reader's requests count. The limit
    // below is one 64 KB buffer plus the file's size, far under the 2 GB that the largest size
    // field claims.
    largestAllocation = 0;
    EXPECT_EQ(Raised([&] { LoadFileList(package, &lines); }), c.error) << c.what;
    EXPECT_LT(largestAllocation.load(), 64 * 1024 + c.bytes.size()) << c.what;
    // Extraction checks the trailer's list range in the same way, so it must raise the same text
    // before it looks for a name.
    EXPECT_EQ(Extract(package, "a.htm"), std::string("[") + c.error + "]") << c.what;
  }
  TStringList lines;
  EXPECT_EQ(Raised([&] { LoadFileList(missing, &lines); }), missing + " could not be opened.");
  EXPECT_EQ(Extract(missing, "a.htm"), "[" + missing + " could not be opened.]");
}

TEST(ExtractFile, FindsNamesInAnyCaseWithEitherSeparator) {
  // Order matters: a file's offset is the sum of the sizes before it, so last.css begins 24 bytes
  // after the list. Only the first entry of a repeated name counts, even if its size is 0, as
  // zerodup.htm shows.
  const std::string list =
      "c:/books/demo/pages/intro.htm|5\r\n"
      "c:/books/demo/Upper.htm|5\r\n"
      "c:/books/demo/\xC9t\xE9.htm|3\r\n"
      "c:/books/demo/dup.htm|2\r\n"
      "c:/books/demo/dup.htm|4\r\n"
      "c:/books/demo/zero.htm|0\r\n"
      "c:/books/demo/zerodup.htm|0\r\n"
      "c:/books/demo/zerodup.htm|2\r\n"
      "c:/books/demo/extra.bin|3|ignored|text\r\n"
      "c:/books/demo/last.css|4";  // no line break at the end
  std::string package = Save(Package(
      list, {"Intro", "UPPER", "acc", "d1", "dup2", "", "", "z2", "ext", "last"}, "C:\\Books\\Demo\\"));
  // The wanted name is lowercased and the stored one is not, so the stored "Upper.htm" cannot be
  // reached in any spelling. Only A to Z change: "\xC9T\xC9.HTM" becomes "\xC9t\xC9.htm", which
  // still differs from the stored "\xC9t\xE9.htm".
  const std::pair<const char*, const char*> cases[] = {
      {"Pages\\Intro.HTM", "Intro"},   {"pages/intro.htm", "Intro"}, {"PAGES/INTRO.HTM", "Intro"},
      {"pages\\intro.htm", "Intro"},   {"Upper.htm", "<false>"},     {"upper.htm", "<false>"},
      {"\xC9t\xE9.htm", "acc"},       {"\xC9T\xC9.HTM", "<false>"}, {"\xE9t\xE9.htm", "<false>"},
      {"dup.htm", "d1"},               {"zero.htm", "<false>"},      {"zerodup.htm", "<false>"},
      {"extra.bin", "ext"},            {"", "<false>"},              {"last.css", "last"},
      {"missing.htm", "<false>"},      {"pages", "<false>"},         {"/pages/intro.htm", "<false>"},
  };
  for (auto [name, bytes] : cases) EXPECT_EQ(Extract(package, name), bytes) << name;
}

TEST(ExtractFile, WritesAtThePositionAndLeavesTheStreamAloneWhenNotFound) {
  std::string package = Save(Package("c:/books/demo/a.txt|5\r\n", {"hello"}));
  TMemoryStream m;
  m.WriteBuffer("0123456789", 10);
  EXPECT_TRUE(ExtractFile(package, "a.txt", &m));
  EXPECT_EQ(Contents(m), "0123456789hello");
  EXPECT_EQ(m.Position(), 15);

  // Position 3 lies inside the old bytes, so a stray write would overwrite them and a stray seek
  // would show too.
  m.SetPosition(3);
  EXPECT_FALSE(ExtractFile(package, "b.txt", &m));
  EXPECT_EQ(Contents(m), "0123456789hello");
  EXPECT_EQ(m.Position(), 3);

  // Damage leaves it alone too.
  std::string broken = Save(Package("c:/books/demo/a.txt|5000\r\n", {"hello"}), "broken.exe");
  // The entry is found, but its 5000 bytes run past the end of the file; that is noticed before
  // anything is written to m.
  EXPECT_EQ(Raised([&] { ExtractFile(broken, "a.txt", &m); }), "Stream read error");
  EXPECT_EQ(Contents(m), "0123456789hello");
  EXPECT_EQ(m.Position(), 3);
}

TEST(ExtractFile, DamagedEntriesRaiseForTheirOwnExtractionOnly) {
  const std::string p = "c:/books/demo/";
  // A line counts only up to the wanted entry, so a bad size behind it is harmless and one before
  // it raises. In "negative size before", -5 + 6 = 1 would end exactly after the single byte "A",
  // so only the check for negative sizes catches it. In the last case 2147483647 * 2 + 2 is 2^32,
  // which is 0 in 32 bits; the 64-bit sum shows the offset to be out of range.
  const struct {
    const char* what;
    std::string list;
    std::vector<std::string> files;
    const char* wanted;
    std::string result;
  } cases[] = {
      {"line without a bar before", "junk\r\n" + p + "a|1\r\n", {"A"}, "a",
       "['' is not a valid integer value]"},
      {"size no integer before", p + "x|12a\r\n" + p + "a|1\r\n", {"A"}, "a",
       "['12a' is not a valid integer value]"},
      {"wanted size no integer", p + "a|one\r\n", {"A"}, "a", "['one' is not a valid integer value]"},
      {"bad size after the wanted entry", p + "a|1\r\n" + p + "x|zz\r\njunk\r\n", {"A"}, "a", "A"},
      {"bad size, name absent", p + "x|zz\r\n", {"A"}, "a", "['zz' is not a valid integer value]"},
      {"entry past the end", p + "a|1\r\n" + p + "b|900\r\n", {"A", "B"}, "b", "[Stream read error]"},
      {"other entry past the end", p + "a|1\r\n" + p + "b|900\r\n", {"A", "B"}, "a", "A"},
      {"huge entry size", p + "a|2147483647\r\n", {"A"}, "a", "[Stream read error]"},
      {"hexadecimal size", p + "a|$2\r\n", {"AB"}, "a", "AB"},
      {"negative entry size", p + "a|-1\r\n", {"A"}, "a", "[Stream read error]"},
      {"most negative size", p + "a|-2147483648\r\n", {"A"}, "a", "[Stream read error]"},
      {"negative size before", p + "x|-5\r\n" + p + "a|6\r\n", {"A"}, "a", "[Stream read error]"},
      {"negative size before, name absent", p + "x|-5\r\n", {"A"}, "a", "<false>"},
      {"offsets beyond 2^31-1", p + "x|2147483647\r\n" + p + "y|2147483647\r\n" + p + "a|1\r\n",
       {"A"}, "a", "[Stream read error]"},
      {"sizes that wrap to the right offset in 32 bits",
       p + "x|2147483647\r\n" + p + "y|2147483647\r\n" + p + "z|2\r\n" + p + "a|1\r\n", {"A"}, "a",
       "[Stream read error]"},
  };
  for (const auto& c : cases) {
    std::string bytes = Package(c.list, c.files);
    std::string package = Save(bytes);
    largestAllocation = 0;
    EXPECT_EQ(Extract(package, c.wanted), c.result) << c.what;
    EXPECT_LT(largestAllocation.load(), 64 * 1024 + bytes.size()) << c.what;
  }
}

// The reader takes the list in pieces (of 4 KB, read 64 KB at a time): wherever a piece
// ends inside these lines, the result is the one of the whole list. Entries of size 0 in
// front move the lines across the cut.
TEST(ExtractFile, ResultsDoNotDependOnWhereThePiecesOfTheListEnd) {
  const std::string p = "c:/books/demo/", zero(1, '\0');
  // Longer than a 4096-byte piece, so the field has to be put together from at least two pieces.
  const std::string longName(5000, 'n'), longSize(5000, '9');
  // The index of the byte after the lone CR, 14 + 4 = 18. With the cut there, 4096 n's fill the
  // next piece and the LF opens the third. It must end the line of n's, not be dropped as the
  // second half of a CR LF.
  const int afterCr = int((p + "b|2\r").size());
  const struct {
    const char* what;
    std::string list;
    std::vector<std::string> files;
    std::string wanted;
    std::string result;
    std::vector<int> at;  // bytes of the list that come first after the cut; none: every byte
  } cases[] = {
      {"entry", p + "a.htm|3\r\n", {"abc"}, "a.htm", "abc", {}},
      {"entry without a bar at the end", p + "a.htm", {"abc"}, "a.htm",
       "['' is not a valid integer value]", {}},
      {"bad size before", p + "x|12a\r\n" + p + "a.htm|3\r\n", {"abc"}, "a.htm",
       "['12a' is not a valid integer value]", {}},
      {"line without a bar before", "junk\r\n" + p + "a.htm|3", {"abc"}, "a.htm",
       "['' is not a valid integer value]", {}},
      {"empty line before", p + "b|2\r\r\n" + p + "a.htm|3", {"xy", "abc"}, "a.htm",
       "['' is not a valid integer value]", {}},
      {"every kind of break", p + "b|2\r" + p + "c|1\n" + p + "a.htm|3\r\n", {"xy", "z", "abc"},
       "a.htm", "abc", {}},
      {"names that start alike", p + "a.htmx|2\r\n" + p + "a.ht|1\r\n" + p + "a.htm|3",
       {"xy", "z", "abc"}, "a.htm", "abc", {}},
      {"size with spaces, more fields", p + "b|2|x\r\n" + p + "a.htm| 3|x|y\r\n", {"xy", "abc"},
       "a.htm", "abc", {}},
      {"zero byte ends the list", p + "b|2\r\n" + zero + p + "a.htm|3\r\n", {"xy", "abc"}, "a.htm",
       "<false>", {}},
      {"zero byte ends the entry's line", p + "a.htm|3" + zero + "junk", {"abc"}, "a.htm", "abc", {}},
      {"size text longer than a piece", p + "a.htm|" + std::string(5000, ' ') + "3\r\n", {"abc"},
       "a.htm", "abc", {-2, 0, 20, 2000}},
      {"bad size longer than a piece", p + "x|" + longSize + "\r\n" + p + "a.htm|3", {"abc"}, "a.htm",
       "['" + longSize + "' is not a valid integer value]", {-2, 0, 16, 2000}},
      {"name longer than a piece", p + longName + "m|2\r\n" + p + longName + "|3\r\n", {"xy", "abc"},
       longName, "abc", {-2, 0, 2000}},
      // A lone CR ends a piece, the next piece holds no break, and a LF starts the one after.
      {"LF a piece after a lone CR", p + "b|2\r" + std::string(4096, 'n') + "\n" + p + "a.htm|3",
       {"xy", "abc"}, "a.htm", "['' is not a valid integer value]", {0, afterCr}},
  };
  // Exactly n bytes of entries of size 0.
  auto filler = [](size_t n) {
    // A full line is 19 + 41 + 4 = 64 bytes. The loop stops with fewer than 128 bytes to go, and
    // the last line takes them all: its 23 fixed bytes and a name that fills the rest. For n =
    // 4096 that is 63 full lines and 41 g's. n must be at least 23, or the subtraction wraps
    // around.
    std::string lines;
    while (n - lines.size() >= 128) lines += "c:/books/demo/fill/" + std::string(41, 'f') + "|0\r\n";
    return lines + "c:/books/demo/fill/" + std::string(n - lines.size() - 23, 'g') + "|0\r\n";
  };
  for (const auto& c : cases) {
    const int size = int(c.list.size());
    // Cuts from -2 to size + 1 also cover pieces that end just before the list's first byte or
    // just after its last.
    std::vector<int> every, few = {-2, 0, 1, size / 2, size - 1, size};
    for (int i = -2; i <= size + 1; ++i) every.push_back(i);
    for (int cut : {4096, 65536}) {
      for (int i : !c.at.empty() ? c.at : cut == 4096 ? every : few) {
        // With cut - i bytes in front, byte i of the case's list lands at offset cut, the first
        // byte of a new piece; at 65536 it is also the first byte of a new read from the file.
        std::string package = Save(Package(filler(size_t(cut - i)) + c.list, c.files));
        EXPECT_EQ(Extract(package, c.wanted), c.result) << c.what << ", cut before byte " << i
                                                        << " at " << cut;
      }
    }
  }
}

// A lookup walks the list without a copy of it, so the cost of a request is not a list.
TEST(ExtractFile, WalksALongListWithoutCopyingIt) {
  std::string list;
  std::vector<std::string> files;
  for (int i = 0; i < 20000; ++i) {
    list += "c:/books/demo/pages/p" + std::to_string(i) + ".htm|1\r\n";
    files.push_back(std::string(1, char('a' + i % 26)));
  }
  std::string package = Save(Package(list, files));
  largestAllocation = 0;
  // The last entry makes the walk cross the whole list, about 669,000 bytes. A quarter of that
  // leaves room for the 64 KB read buffer but not for a copy of the list.
  EXPECT_EQ(Extract(package, "pages/p19999.htm"), files.back());
  EXPECT_LT(largestAllocation.load(), list.size() / 4);
}

TEST(ExtractFile, ReadsAPackageThatAnotherProcessHoldsOpenForWriting) {
  std::string path = testsupport::TestDir() + "/open.exe";
  // The writer lives until the test ends, so the file is still open for writing when Extract opens
  // it; the reader must therefore ask for a share mode that allows this.
  TFileStream writer(path, fmCreate);
  std::string bytes = Package("c:/books/demo/a.txt|2\r\n", {"ok"});
  writer.WriteBuffer(bytes.data(), int(bytes.size()));
  EXPECT_EQ(Extract(path, "A.TXT"), "ok");
}
