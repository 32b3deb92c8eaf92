/*
 * Packs made-up program images and reads the results back to check which bytes packing writes,
 * which it keeps and which input it refuses. StubImage builds an image with the three blocks at
 * known offsets, WriteProgram puts it on disk, and the packer's functions or the built
 * command-line tool turn it into a package. ReadBlocks then decodes the blocks, while raw byte
 * comparisons cover what decoding would hide. The last test packs a real built program and runs
 * the result, so that the reader's side is checked too. The offset constants must follow every
 * change to StubImage.
 */
#include "tools/sievomarpack.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "testsupport.h"

namespace fs = std::filesystem;
using sievomarpack::Error;
using sievomarpack::File;
using sievomarpack::Options;
using sievomarpack::RawTable;

namespace {

const std::string Tool = std::string(BUILD_DIR) + "/tools/sievomar-pack";
const std::string Probe = std::string(BUILD_DIR) + "/stub/blocks_probe";
constexpr std::uint64_t Max = sievomarpack::MaxPackagedLength;

// A block as a program carries it: its marker at both ends, a body of filler bytes.
std::string Block(std::string_view marker, std::size_t size) {
  // The filler is neither zero nor part of the text written by the tests, so a byte that was
  // zeroed or overwritten by mistake shows up.
  std::string b(size, '\xAB');
  // copy adds no zero byte, so the filler begins directly behind the marker.
  marker.copy(b.data(), MarkerLength);
  marker.copy(b.data() + size - MarkerLength, MarkerLength);
  return b;
}

// The literal is split because E and F are hex digits: in one piece, the escape would read on past
// 7F. Head is 4 + 96 = 100 bytes long.
const std::string Head = std::string("\x7F" "ELF", 4) + std::string(96, '\x01');

// A stand-in for the stub's program file: the three blocks between other bytes.
std::string StubImage() {
  // The odd-sized gaps keep the blocks off word boundaries. The title block takes 1120 bytes, so
  // the brand block starts at 100 + 1120 + 3 = 1223, and the packer has to find it there.
  return Head + Block(TitleMarker(), sizeof(TitleBlock)) + "gap" + Block(BrandMarker(), sizeof(BrandBlock)) +
         std::string(7, '\x02') + Block(FileTableMarker(), sizeof(FileTableBlock)) + "tail";
}
// These constants repeat the layout of StubImage, with 3 for "gap" and 7 for the filler run. They
// must stay below Head and in this order, since each is computed from the ones before it at
// start-up.
const std::size_t TitleAt = Head.size();
const std::size_t BrandAt = TitleAt + sizeof(TitleBlock) + 3;
const std::size_t TableAt = BrandAt + sizeof(BrandBlock) + 7;

// The fixed mode gives the permission check a known value to compare with. A second call with the
// same name overwrites the first file, so a test that needs two programs passes a name.
std::string WriteProgram(const std::string& image, const std::string& name = "stub") {
  std::string path = testsupport::WriteFile(testsupport::TestDir() + "/" + name, image);
  ::chmod(path.c_str(), 0755);
  return path;
}

// The bytes that packing writes, as [from, to) ranges of the image.
std::vector<std::pair<std::size_t, std::size_t>> WrittenFields() {
  // The ranges are typed as numbers, not taken from the structs, so a shifted field is noticed.
  // The brand texts add up to 40 + 20 + 100 + 100 + 500 + 100 + 2096 = 2956 bytes, hence 100 to
  // 3056; the entries are 100 times 100 bytes, hence 160 to 10160.
  return {
      {TitleAt + 60, TitleAt + 64},   {TitleAt + 100, TitleAt + 160},  // useDefaultTitle, title
      {BrandAt + 60, BrandAt + 68},   {BrandAt + 72, BrandAt + 80},    // words around reserved68
      {BrandAt + 100, BrandAt + 3056},                                 // the texts
      {TableAt + 60, TableAt + 64},   {TableAt + 72, TableAt + 76},    // fileCount, showMenu
      {TableAt + 160, TableAt + 10160},                                // entries
  };
}

// Most texts have the greatest length their fields allow, one byte less than the field. The
// negative number shows whether the sign survives, and the four different bytes of 0x01020304 show
// a swapped or cut word.
Options FullOptions() {
  Options o;
  o.title = "The Lighthouse Keeper";
  o.showMenu = false;
  sievomarpack::Branding& b = o.branding;
  b.resellerNumber = -7;
  b.advertMode = 3;
  b.showSectionC = 0x01020304;
  b.cbid = std::string(39, 'c');
  b.turbo = std::string(19, 't');
  b.brName = std::string(99, 'n');
  b.brLink = "https://brand.example.org/";
  b.advTitle = std::string(499, 'T');
  b.advLink = std::string(99, 'L');
  b.advText = std::string(2095, 'x');
  return o;
}

// Fields are compared one by one, so a field added to Options or Branding needs a line here or it
// goes unchecked. The titles are compared as optionals: no title is not the same as an empty one.
void ExpectSameOptions(const Options& got, const Options& want) {
  EXPECT_EQ(got.title, want.title);
  EXPECT_EQ(got.showMenu, want.showMenu);
  const sievomarpack::Branding &g = got.branding, &w = want.branding;
  EXPECT_EQ(g.useDefaults, w.useDefaults);
  EXPECT_EQ(g.resellerNumber, w.resellerNumber);
  EXPECT_EQ(g.advertMode, w.advertMode);
  EXPECT_EQ(g.showSectionC, w.showSectionC);
  EXPECT_EQ(g.cbid, w.cbid);
  EXPECT_EQ(g.turbo, w.turbo);
  EXPECT_EQ(g.brName, w.brName);
  EXPECT_EQ(g.brLink, w.brLink);
  EXPECT_EQ(g.advTitle, w.advTitle);
  EXPECT_EQ(g.advLink, w.advLink);
  EXPECT_EQ(g.advText, w.advText);
}

// No temporary file of out is left beside it.
void ExpectNoLeftovers(const std::string& dir) {
  // The search wants the dot, so the finished file "out" itself passes. Subfolders are not
  // entered.
  for (const auto& e : fs::directory_iterator(dir))
    EXPECT_EQ(e.path().filename().string().find("out."), std::string::npos) << e.path();
}

// For paths and texts with blanks in a shell command. Nothing is escaped, so s must not hold a
// single quote.
std::string Quote(const std::string& s) { return "'" + s + "'"; }

// The probe's "name=value" lines, its \xHH escapes undone.
std::map<std::string, std::string> RunProbe(const std::string& program) {
  // Starts at a failure value, so a status that was never set cannot pass for success.
  int status = -1;
  std::string output = testsupport::Run(Quote(program), "", &status);
  EXPECT_EQ(status, 0) << program;
  std::map<std::string, std::string> values;
  std::size_t from = 0;
  // Only lines closed by a newline are taken; a last line without one would be dropped.
  for (std::size_t end; (end = output.find('\n', from)) != std::string::npos; from = end + 1) {
    std::string line = output.substr(from, end - from);
    // The line is split at its first "=", so a value may hold more of them, as the link with
    // "?r=-1" does.
    std::size_t eq = line.find('=');
    std::string value;
    for (std::size_t i = eq + 1; i < line.size(); ++i) {
      // The bound makes sure both hex digits are there. For "\x0D" one byte is added and i moves
      // on by 3, the loop's own step passing the fourth character.
      if (line[i] == '\\' && i + 3 < line.size() && line[i + 1] == 'x') {
        value += char(std::stoi(line.substr(i + 2, 2), nullptr, 16));
        i += 3;
      } else {
        value += line[i];
      }
    }
    values[line.substr(0, eq)] = value;
  }
  return values;
}

}  // namespace

TEST(SievomarPack, WritesTheFieldsAppendsTheFilesInOrderAndKeepsEveryOtherByte) {
  std::string all;
  // The content runs through all 256 byte values, zero and line ends included, so a copy that
  // treats it as text would be caught.
  for (int i = 0; i < 1000; ++i) all += char(i % 256);
  // An empty file, a name of the greatest length and a name used twice are all allowed. Counted
  // from the end of the program, the offsets come to 0, 34, 1034, 1034 and 1046: the empty file
  // shares its offset with the next one.
  const std::vector<File> files = {
      {"index.htm", "<html>ZOV_REPLACE_EBOOKNAME</html>"},
      {"Pic.JPG", all},
      {"empty.txt", ""},
      {std::string(91, 'n'), "longest name"},
      {"index.htm", "same name again"},
  };
  const std::string image = StubImage();
  std::string program = WriteProgram(image);
  std::string out = testsupport::TestDir() + "/book";
  Options options = FullOptions();
  sievomarpack::WritePackage(program, files, options, out);

  std::string packed = testsupport::ReadFile(out);
  sievomarpack::Blocks blocks = sievomarpack::ReadBlocks(packed);
  ExpectSameOptions(blocks.options, options);
  ASSERT_EQ(blocks.table.fileCount, files.size());
  ASSERT_EQ(blocks.table.entries.size(), files.size());
  // The first file starts right where the program ends, and each further one where the last ended,
  // with no padding between them.
  std::uint64_t offset = image.size();
  for (std::size_t i = 0; i < files.size(); ++i) {
    const sievomarpack::RawEntry& e = blocks.table.entries[i];
    EXPECT_EQ(e.offset, offset) << i;
    EXPECT_EQ(e.size, files[i].bytes.size()) << i;
    EXPECT_EQ(e.name, files[i].name) << i;
    EXPECT_EQ(packed.substr(e.offset, e.size), files[i].bytes) << i;
    offset += e.size;
  }
  // Nothing may follow the last file.
  EXPECT_EQ(packed.size(), offset);

  // Reserved words, markers and everything outside the blocks stay as the program had them.
  std::string unwritten = packed.substr(0, image.size());
  // Puts the filler back over each field that packing may write. Whatever still differs from the
  // image is then a byte that should have been kept.
  for (auto [from, to] : WrittenFields()) unwritten.replace(from, to - from, std::string(to - from, '\xAB'));
  EXPECT_TRUE(unwritten == image);
  // The unused entries are zero; the sentinel, had it stood there, is gone.
  std::size_t unused = TableAt + offsetof(FileTableBlock, entries) + files.size() * sizeof(FileTableEntry);
  // With 5 files, the other 95 entries of 100 bytes each must be zero, up to the end marker.
  EXPECT_EQ(packed.substr(unused, TableAt + offsetof(FileTableBlock, endMarker) - unused),
            std::string(TableAt + offsetof(FileTableBlock, endMarker) - unused, '\0'));

  struct stat st;
  ASSERT_EQ(::stat(out.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0755u);
}

// With no files, the package is as long as the program. The defaults flag does not keep the brand
// name from being written, and a missing title must come back as missing, not as an empty text.
TEST(SievomarPack, DefaultTitleDefaultBrandingAndAnEmptyPackage) {
  std::string program = WriteProgram(StubImage());
  std::string out = testsupport::TestDir() + "/book";
  Options options;
  options.branding.useDefaults = true;
  options.branding.brName = "kept as written";
  sievomarpack::WritePackage(program, {}, options, out);
  std::string packed = testsupport::ReadFile(out);
  EXPECT_EQ(packed.size(), StubImage().size());
  sievomarpack::Blocks blocks = sievomarpack::ReadBlocks(packed);
  ExpectSameOptions(blocks.options, options);
  EXPECT_EQ(blocks.table.fileCount, 0u);
  EXPECT_EQ(blocks.table.showMenu, 1u);
}

TEST(SievomarPack, FindsEachBlockOnlyByItsMarkerStandingTwiceABlockApart) {
  const std::string title = Block(TitleMarker(), sizeof(TitleBlock));
  const std::string brand = Block(BrandMarker(), sizeof(BrandBlock));
  const std::string table = Block(FileTableMarker(), sizeof(FileTableBlock));
  const std::string marker(TitleMarker());
  // Each case spoils one thing. Where a marker or block is put inside another block, the same
  // number of bytes is cut out, so the outer block keeps its length and both end markers, and only
  // the intended check can refuse it. The distance is counted from marker start to marker start:
  // 60 + 1 = 61 for the close pair, 1120 - 60 = 1060 for a whole block.
  const struct {
    const char* what;
    std::string image;
    std::string error;  // empty: found
  } cases[] = {
      {"the three blocks", StubImage(), ""},
      {"no title marker", Head + brand + table, "the title block's marker is missing: not a stub program file"},
      {"no brand marker", title + table, "the brand block's marker is missing: not a stub program file"},
      {"no file table marker", title + brand, "the file table's marker is missing: not a stub program file"},
      {"the title marker once", marker + brand + table, "the title block's marker stands once, not at both ends of its block"},
      {"the title marker a third time", title + brand + table + marker,
       "the title block's marker stands more than twice: the block cannot be told apart"},
      {"the title marker a third time inside its block", title.substr(0, 500) + marker + title.substr(560) + brand + table,
       "the title block's marker stands more than twice: the block cannot be told apart"},
      {"the title markers too close", marker + "x" + marker + brand + table,
       "the title block's markers stand 61 bytes apart, not 1060"},
      {"the brand block inside the file table",
       table.substr(0, 200) + brand + table.substr(200 + brand.size()) + title,
       "the file table and the brand block overlap"},
  };
  for (const auto& c : cases) {
    // The offsets expected here are those of StubImage, so a case without an error must use that
    // image.
    if (c.error.empty()) {
      sievomarpack::BlockPlaces at = sievomarpack::FindBlocks(c.image);
      EXPECT_EQ(at.title, TitleAt);
      EXPECT_EQ(at.brand, BrandAt);
      EXPECT_EQ(at.fileTable, TableAt);
      continue;
    }
    try {
      sievomarpack::FindBlocks(c.image);
      ADD_FAILURE() << c.what << ": found";
    } catch (const Error& e) {
      // The whole message is compared, so a refusal for another reason does not pass.
      EXPECT_EQ(e.what(), c.error) << c.what;
    }
  }
}

TEST(SievomarPack, RefusesWhatTheFormatCannotHoldAndLeavesOutAsItWas) {
  std::string dir = testsupport::TestDir();
  std::string program = WriteProgram(StubImage());
  const std::vector<File> one = {{"index.htm", "x"}};
  // One more file than the table has entries. The names are filled in below, so the count is the
  // only thing wrong.
  std::vector<File> many(101, File{"", "x"});
  for (std::size_t i = 0; i < many.size(); ++i) many[i].name = "f" + std::to_string(i) + ".htm";
  // Starts from default options and changes one thing, so a refusal can be laid to that change.
  auto with = [](const std::function<void(Options&)>& change) {
    Options o;
    change(o);
    return o;
  };
  // The bad name stands second, so a check of the first file alone would miss it.
  auto named = [](const std::string& name) { return std::vector<File>{{"a.htm", "a"}, {name, "x"}}; };
  using B = sievomarpack::Branding;
  const struct {
    std::string what;
    std::string program;
    std::vector<File> files;
    Options options;
  } cases[] = {
      {"missing program", dir + "/none", one, {}},
      {"program is a folder", dir, one, {}},
      {"program without blocks", WriteProgram("\x7F" "ELF plain", "plain"), one, {}},
      {"101 files", program, many, {}},
      {"name ../x", program, named("../x"), {}},
      {"name a/b", program, named("a/b"), {}},
      {"name a\\b", program, named("a\\b"), {}},
      {"name c:x", program, named("c:x"), {}},
      {"name ..", program, named(".."), {}},
      {"name .", program, named("."), {}},
      {"name ...", program, named("..."), {}},
      {"empty name", program, named(""), {}},
      {"name with a zero byte", program, named(std::string("a\0b", 3)), {}},
      {"name of 92 bytes", program, named(std::string(92, 'n')), {}},
      {"title of 60 bytes", program, one, with([](Options& o) { o.title = std::string(60, 'T'); })},
      {"title with a zero byte", program, one, with([](Options& o) { o.title = std::string("a\0b", 3); })},
      {"cbid of 40", program, one, with([](Options& o) { o.branding.cbid = std::string(40, 'c'); })},
      {"turbo of 20", program, one, with([](Options& o) { o.branding.turbo = std::string(20, 't'); })},
      {"brand name of 100", program, one, with([](Options& o) { o.branding.brName = std::string(100, 'n'); })},
      {"brand link of 100", program, one, with([](Options& o) { o.branding.brLink = std::string(100, 'l'); })},
      {"advert title of 500", program, one, with([](Options& o) { o.branding.advTitle = std::string(500, 'T'); })},
      {"advert link of 100", program, one, with([](Options& o) { o.branding.advLink = std::string(100, 'L'); })},
      {"advert text of 2096", program, one, with([](Options& o) { o.branding.advText = std::string(2096, 'x'); })},
      {"advert text with a zero byte", program, one,
       with([](Options& o) { o.branding.advText = std::string("a\0b", 3); })},
      {"too long even with the defaults flag", program, one, with([](Options& o) {
         // The texts have to fit even when the flag makes the stub ignore them, because they are
         // still written into the block.
         o.branding = B{};
         o.branding.useDefaults = true;
         o.branding.brName = std::string(100, 'n');
       })},
  };
  // Written once, before the loop: every refused case must leave these bytes in place, so a single
  // overwrite would show in all later cases too.
  std::string out = testsupport::WriteFile(dir + "/out", "previous");
  for (const auto& c : cases) {
    EXPECT_THROW(sievomarpack::WritePackage(c.program, c.files, c.options, out), Error) << c.what;
    EXPECT_EQ(testsupport::ReadFile(out), "previous") << c.what;
  }
  // The folder of the output is missing, so the failure comes from writing and not from checking
  // the input.
  EXPECT_THROW(sievomarpack::WritePackage(program, one, {}, dir + "/no/such/out"), Error);
  ExpectNoLeftovers(dir);

  // The largest that fits: 100 files.
  many.pop_back();
  // One file fewer and the same input is accepted, which shows that the count caused the refusal
  // above. It also replaces an output file that already exists.
  sievomarpack::WritePackage(program, many, {}, out);
  EXPECT_EQ(sievomarpack::ReadBlocks(testsupport::ReadFile(out)).table.fileCount, 100u);
}

TEST(SievomarPack, ThePackagedFileStaysWithinThe32BitOffsets) {
  using sievomarpack::PlanTable;
  // PlanTable needs only lengths, so sizes near 4 GiB cost nothing to try. The bound itself is
  // allowed: 0x80000000 + 0x7FFFFFFF is 0xFFFFFFFF and fits, one byte more does not. In 64 bits,
  // 100 + UINT64_MAX would wrap to 99 and look small, so the sum must not be formed unchecked.
  const struct {
    std::uint64_t program;
    std::vector<std::uint64_t> sizes;
    bool fits;
  } cases[] = {
      {Max - 10, {10}, true},
      {Max - 10, {4, 6}, true},
      {Max - 10, {11}, false},
      {Max - 10, {4, 7}, false},
      {Max, {}, true},
      {Max, {0}, true},
      {Max, {1}, false},
      {Max + 1, {}, false},
      {100, {Max}, false},
      {100, {UINT64_MAX}, false},  // no wrap past zero
      {100, {Max - 100}, true},
      {0x80000000u, {0x7FFFFFFFu}, true},
      {0x80000000u, {0x80000000u}, false},
  };
  for (const auto& c : cases) {
    std::vector<sievomarpack::PlannedFile> files;
    for (std::size_t i = 0; i < c.sizes.size(); ++i) files.push_back({"f" + std::to_string(i), c.sizes[i]});
    if (!c.fits) {
      EXPECT_THROW(PlanTable(c.program, files, true), Error) << c.program << " + " << c.sizes.size() << " files";
      continue;
    }
    RawTable t = PlanTable(c.program, files, true);
    // Kept in 64 bits, so the expected value cannot wrap along with a wrong 32-bit one.
    std::uint64_t offset = c.program;
    for (std::size_t i = 0; i < files.size(); ++i) {
      EXPECT_EQ(t.entries[i].offset, offset);
      EXPECT_EQ(t.entries[i].size, c.sizes[i]);
      offset += c.sizes[i];
    }
  }

  // A program file past the bound is refused before it is read.
  std::string dir = testsupport::TestDir();
  std::string huge = dir + "/huge";
  int fd = ::open(huge.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0755);
  ASSERT_GE(fd, 0);
  // Sets the length to 4 GiB, one byte past the bound, without writing any data.
  ASSERT_EQ(::ftruncate(fd, off_t(Max) + 1), 0);
  ::close(fd);
  EXPECT_THROW(sievomarpack::WritePackage(huge, {}, {}, dir + "/out"), Error);
  EXPECT_FALSE(fs::exists(dir + "/out"));
}

TEST(SievomarPack, WritesDamagedTablesAsGiven) {
  std::string program = WriteProgram(StubImage());
  std::string out = testsupport::TestDir() + "/out";
  RawTable table;
  // The count claims far more than the three entries given and than the 100 the table can hold; it
  // must be written unchanged.
  table.fileCount = 250;
  table.showMenu = 7;
  table.entries = {
      {0xFFFFFFFFu, 0xFFFFFFFFu, std::string(92, 'x')},
      {5, 0, "../outside"},
      {0, 3, std::string("a\0b", 3)},
  };
  Options options;
  options.title = "t";
  sievomarpack::WriteDamaged(program, options, table, "appended", out);
  std::string packed = testsupport::ReadFile(out);
  EXPECT_EQ(packed.substr(StubImage().size()), "appended");

  // The block is looked at as raw bytes because ReadBlocks cuts names at their zero bytes. Copying
  // it into a struct also works at an offset that is not aligned.
  FileTableBlock t;
  ASSERT_EQ(packed.copy(reinterpret_cast<char*>(&t), sizeof t, TableAt), sizeof t);
  EXPECT_EQ(t.fileCount, 250u);
  EXPECT_EQ(t.showMenu, 7u);
  EXPECT_EQ(t.entries[0].offset, 0xFFFFFFFFu);
  EXPECT_EQ(t.entries[0].size, 0xFFFFFFFFu);
  // This name fills its field with no zero byte behind it, so its length has to be given; reading
  // it as a C string would run on into the next entry.
  EXPECT_EQ(std::string(t.entries[0].name, 92), std::string(92, 'x'));
  EXPECT_EQ(t.entries[1].offset, 5u);
  EXPECT_EQ(std::string(t.entries[1].name), "../outside");
  // The bytes behind an inner zero byte are kept, and the rest of the field is zero.
  EXPECT_EQ(std::string(t.entries[2].name, 4), std::string("a\0b\0", 4));
  EXPECT_EQ(t.entries[3].offset, 0u);
  EXPECT_EQ(std::string(t.endMarker, MarkerLength), FileTableMarker());
  // ReadBlocks has to cope with the count of 250 here; an exception would fail the test.
  EXPECT_EQ(sievomarpack::ReadBlocks(packed).options.title, "t");

  // What no table can hold is still refused.
  table.entries.assign(101, {});
  EXPECT_THROW(sievomarpack::WriteDamaged(program, options, table, "", out), Error);
  // A damaged name may take all 92 bytes, one more than CheckName allows, but the 93rd has no
  // place in the field.
  table.entries.assign(1, {0, 0, std::string(93, 'x')});
  EXPECT_THROW(sievomarpack::WriteDamaged(program, options, table, "", out), Error);
}

TEST(SievomarPack, CommandLinePacksWithItsOptionsAndExitCodes) {
  std::string dir = testsupport::TestDir();
  std::string program = WriteProgram(StubImage());
  std::string index = testsupport::WriteFile(dir + "/src/index.htm", "<p>home</p>");
  std::string pic = testsupport::WriteFile(dir + "/src/Logo.GIF", "GIF89a");
  // The mixed line ends show that the tool passes the text on unchanged.
  std::string advert = testsupport::WriteFile(dir + "/advert.txt", "line one\r\nline two\n");
  std::string out = dir + "/book";
  int status = -1;
  testsupport::Run(Tool + " --program " + Quote(program) + " --title 'My Book' --no-menu --reseller 100042" +
                       " --advert-mode -1 --show-section-c --cbid nick --turbo 42 --brand-name Brand" +
                       " --brand-link https://brand.example.org/ --advert-title '<b>Buy</b>'" +
                       " --advert-link https://ad.example.org/ --advert-text-file " + Quote(advert) + " " +
                       Quote(out) + " " + Quote(index) + " " + Quote(pic),
                   "", &status);
  ASSERT_EQ(status, 0);
  sievomarpack::Blocks blocks = sievomarpack::ReadBlocks(testsupport::ReadFile(out));
  Options want;
  want.title = "My Book";
  want.showMenu = false;
  // The values are matched to the members of Branding by position, so reordering the struct would
  // silently move them.
  want.branding = {false, 100042, -1, 1, "nick", "42", "Brand", "https://brand.example.org/", "<b>Buy</b>",
                   "https://ad.example.org/", "line one\r\nline two\n"};
  ExpectSameOptions(blocks.options, want);
  ASSERT_EQ(blocks.table.entries.size(), 2u);
  EXPECT_EQ(blocks.table.entries[0].name, "index.htm");
  EXPECT_EQ(blocks.table.entries[1].name, "Logo.GIF");
  EXPECT_EQ(::access(out.c_str(), X_OK), 0);

  // A valid name on disk that the package does not accept, so the refusal has to come from the
  // name check.
  testsupport::WriteFile(dir + "/src/a:b.htm", "x");
  const std::string p = "--program " + Quote(program) + " ";
  // Status 2 stands for arguments the tool rejects itself, 1 for errors raised while packing.
  // 2147483648 is one more than the largest signed 32-bit number.
  const struct {
    std::string args;
    int status;
    std::string error;  // the first line of standard error
  } cases[] = {
      {"", 2, "sievomar-pack: --program is missing"},
      {p, 2, "sievomar-pack: OUT is missing"},
      {p + "--reseller 12x o", 2, "sievomar-pack: --reseller takes a 32-bit decimal number, not 12x"},
      {p + "--advert-mode 2147483648 o", 2,
       "sievomar-pack: --advert-mode takes a 32-bit decimal number, not 2147483648"},
      {p + "--bogus 1 o", 2, "sievomar-pack: unknown option --bogus"},
      {p + "o --title", 2, "sievomar-pack: --title needs a value"},
      {p + "--advert-text-file " + Quote(dir + "/none") + " o", 2,
       "sievomar-pack: cannot read the advert text file " + dir + "/none"},
      {"--program " + Quote(dir + "/none") + " o", 1,
       "sievomar-pack: cannot read the program file " + dir + "/none: No such file or directory"},
      {p + "o " + Quote(dir + "/src/a:b.htm"), 1,
       "sievomar-pack: not a bare file name (it holds \"/\", \"\\\", \":\" or a zero byte): \"a:b.htm\""},
      {p + "o " + Quote(dir + "/src"), 1, "sievomar-pack: not a regular file: " + dir + "/src"},
      {p + "--title " + std::string(60, 'T') + " o", 1, "sievomar-pack: the title is longer than 59 bytes (60)"},
      {"--program " + Quote(index) + " o", 1,
       "sievomar-pack: " + index + ": the title block's marker is missing: not a stub program file"},
  };
  for (const auto& c : cases) {
    std::string err = dir + "/stderr";
    // Changing into the test folder makes the relative output "o" land there, where the check
    // below looks for it.
    testsupport::Run("cd " + Quote(dir) + " && " + Tool + " " + c.args + " 2>" + Quote(err), "", &status);
    EXPECT_EQ(status, c.status) << c.args;
    std::string errText = testsupport::ReadFile(err);
    // Only the first line is compared, since the usage text follows the message when the status is
    // 2.
    EXPECT_EQ(errText.substr(0, errText.find('\n')), c.error) << c.args;
    EXPECT_FALSE(fs::exists(dir + "/o")) << c.args;
  }
  ExpectNoLeftovers(dir);
}

// The built probe carries the real blocks: what a patched copy prints is what the packer
// wrote, so nothing of the build-time blocks was folded into its code.
TEST(SievomarPack, APatchedCopyOfTheBuiltStubReadsThePatchedBlocks) {
  // Runs the program unpatched first, as the baseline: the values below show that the later ones
  // come from patching.
  std::map<std::string, std::string> built = RunProbe(Probe);
  EXPECT_EQ(built["title"], "Ebook");
  EXPECT_EQ(built["brName"], "The Marrowfen");
  EXPECT_EQ(built["unmerged"], "1");
  EXPECT_EQ(built["showMenu"], "1");

  std::string dir = testsupport::TestDir();
  std::string index = testsupport::WriteFile(dir + "/index.htm", "<p>home</p>");
  std::string pic = testsupport::WriteFile(dir + "/Logo.GIF", "GIF89a");
  // The blank in the name checks that the package can be written and started under such a path.
  std::string out = dir + "/My Book";
  int status = -1;
  // The shell's printf turns the escapes into a real carriage return and line feed, so the advert
  // text arrives with both bytes in it.
  testsupport::Run(Tool + " --program " + Quote(Probe) + " --title 'The Lighthouse Keeper' --no-menu" +
                       " --reseller 99999 --advert-mode 3 --show-section-c --cbid nick --turbo 42" +
                       " --brand-name 'Brand X' --brand-link https://brand.example.org/" +
                       " --advert-title '<b>Buy</b>' --advert-link https://ad.example.org/" +
                       " --advert-text \"$(printf 'one\\r\\ntwo')\" " + Quote(out) + " " + Quote(index) + " " + Quote(pic),
                   "", &status);
  ASSERT_EQ(status, 0);
  // Taken from the program, not from the package, because the first file's offset is the program's
  // length.
  std::uint64_t programSize = fs::file_size(Probe);
  std::map<std::string, std::string> patched = RunProbe(out);
  // The whole map is compared, so an extra line from the probe fails as well. The link shows the
  // reseller number less 100000: 99999 gives -1. Each entry reads offset, size and name, the
  // second starting 11 bytes after the first.
  const std::map<std::string, std::string> want = {
      {"title", "The Lighthouse Keeper"},
      {"advertMode", "3"},
      {"showSectionC", "1"},
      {"brName", "Brand X"},
      {"brLink", "https://brand.example.org/"},
      {"advTitle", "<b>Buy</b>"},
      {"advText", "one\r\ntwo"},
      {"advLink", "https://ad.example.org/"},
      {"link", "https://stub.example.com/info/?r=-1"},
      {"cbid", "nick"},
      {"turbo", "42"},
      {"unmerged", "0"},
      {"fileCount", "2"},
      {"showMenu", "0"},
      {"entry0", std::to_string(programSize) + " 11 index.htm"},
      {"entry1", std::to_string(programSize + 11) + " 6 Logo.GIF"},
  };
  EXPECT_EQ(patched, want);

  // The defaults flag wins over the texts written beside it; no title gives "Ebook".
  testsupport::Run(Tool + " --program " + Quote(Probe) + " --brand-defaults --brand-name 'Brand X'" +
                       " --reseller 123456 --advert-mode 1 " + Quote(out) + " " + Quote(index),
                   "", &status);
  ASSERT_EQ(status, 0);
  patched = RunProbe(out);
  EXPECT_EQ(patched["title"], "Ebook");
  EXPECT_EQ(patched["brName"], "The Marrowfen");
  EXPECT_EQ(patched["link"], "https://club.example.com/");
  EXPECT_EQ(patched["advertMode"], "0");
  EXPECT_EQ(patched["showMenu"], "1");
  EXPECT_EQ(patched["fileCount"], "1");
}
