/*
 * Checks the packer against the viewer's own reader: packages are written from memory, from a
 * folder and through the command-line tool, then read back with ReadTrailer, LoadFileList and
 * ExtractFile. Other tests feed bad input and check that an earlier output file survives or that
 * no new one appears. The helpers build a small program file, valid options and shell-quoted
 * arguments inside the test's own folder. The command-line tests need the built tool under
 * BUILD_DIR.
 */
#include "tools/lumivexpack.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "platform/vcl/Classes.h"
#include "testsupport.h"
#include "viewer/uUnirArchivos.h"

namespace fs = std::filesystem;
using lumivexpack::Entry;
using lumivexpack::Options;

namespace {

// Serves both as the publication id in the trailer and as the name of a packed file.
const std::string Id = "0f8e3c2a-1b4d-4e5f-8a9b-0c1d2e3f4a5b";

// Ten bytes, the length that the offset checks below count on. The literal is split because
// "\x7FE" would be read as one longer hex escape. Mode 0755 lets the tests see that the
// permissions are carried over.
std::string Program() {
  std::string path = testsupport::WriteFile(testsupport::TestDir() + "/program", "\x7F" "ELF image");
  ::chmod(path.c_str(), 0755);
  return path;
}

// The default options have an empty publication id, which WritePackage refuses, so the tests start
// from here.
Options WithId(Options o = {}) {
  o.publicationId = Id;
  return o;
}

// Turns a failed lookup into a text that none of the packed files holds, so one string comparison
// covers both outcomes.
std::string Extract(const std::string& package, const std::string& name) {
  TMemoryStream m;
  if (!ExtractFile(package, name, &m)) return "<false>";
  return std::string(static_cast<const char*>(m.Memory()), size_t(m.Size()));
}

// A sparse file of the given size: large on paper, no space on disk.
void Sparse(const std::string& path, off_t size) {
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  // A fatal assertion returns from this helper alone; the calling test goes on.
  ASSERT_GE(fd, 0);
  ASSERT_EQ(::ftruncate(fd, size), 0);
  ::close(fd);
}

// Inside single quotes the shell leaves spaces and backslashes as they are. A text that itself
// holds a single quote would break out of them.
std::string Quote(const std::string& s) { return "'" + s + "'"; }

const std::string Tool = std::string(BUILD_DIR) + "/tools/lumivex-pack";

}  // namespace

// The last case holds bytes above 0x7F: 0xC9 and 0xE9 must come through unchanged while the T
// beside them becomes t. Lower-casing by a Latin-1 locale would turn 0xC9 into 0xE9 and fail here.
TEST(LumivexPack, StoredNamesLowerOnlyAToZAndUseSlashes) {
  const struct {
    const char* folder;
    const char* path;
    const char* stored;
  } cases[] = {
      {"C:\\Books\\Demo\\", "Pages\\Intro.htm", "c:/books/demo/pages/intro.htm"},
      {"C:\\Books\\Demo\\", "Pages/Sub/PIC.GIF", "c:/books/demo/pages/sub/pic.gif"},
      {"D:\\\xC9T\xC9\\", "\xC9t\xE9.HTM", "d:/\xC9t\xC9/\xC9t\xE9.htm"},
  };
  for (const auto& c : cases) EXPECT_EQ(lumivexpack::StoredName(c.folder, c.path), c.stored);
}

TEST(LumivexPack, PackageFromMemoryRoundTripsThroughTheReader) {
  std::string all;
  // 1000 bytes run through the 256 byte values more than three times, so zero bytes and line
  // breaks are scrambled and restored too.
  for (int i = 0; i < 1000; ++i) all += char(i % 256);
  const std::vector<Entry> files = {
      {"Pages\\Intro.htm", "<html>intro</html>"},
      {"pics/Logo.GIF", all},
      {"empty.txt", ""},
      {Id, "TITLE=Demo\r\nSTARTPAGE=pages/intro.htm\r\n"},
  };
  // Folder and product differ from the defaults, so the values read back below must have come from
  // these options.
  Options options = WithId();
  options.sourceFolder = "C:\\Authoring\\My Book\\";
  options.product = "Lumivex Author 2.1";
  std::string out = testsupport::TestDir() + "/book";
  std::string program = Program();
  lumivexpack::WritePackage(program, files, options, out);

  std::string bytes = testsupport::ReadFile(out);
  EXPECT_EQ(bytes.substr(0, 10), testsupport::ReadFile(program));
  struct stat st;
  ASSERT_EQ(::stat(out.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0755u);

  TPackageTrailer trailer;
  ReadTrailer(out, trailer);
  // The list starts right behind the ten bytes of the program file.
  EXPECT_EQ(trailer.ListOffset, 10);
  EXPECT_EQ(TrailerString(trailer.SourceFolder), "C:\\Authoring\\My Book\\");
  EXPECT_EQ(TrailerString(trailer.ProductInfo), "Lumivex Author 2.1|" + Id);

  TStringList list;
  LoadFileList(out, &list);
  // Four entries, so the line break after the last line does not count as a fifth, empty one.
  ASSERT_EQ(list.Count(), 4);
  // The size is that of the plain text: 6 + 5 + 7 = 18 bytes.
  EXPECT_EQ(list[0], "c:/authoring/my book/pages/intro.htm|18");
  EXPECT_EQ(list[1], "c:/authoring/my book/pics/logo.gif|1000");
  EXPECT_EQ(list[2], "c:/authoring/my book/empty.txt|0");

  // Lookups use the path below the source folder, in another letter case and with either
  // separator, yet find the stored full name.
  EXPECT_EQ(Extract(out, "PAGES/INTRO.HTM"), "<html>intro</html>");
  EXPECT_EQ(Extract(out, "Pics\\logo.gif"), all);
  EXPECT_EQ(Extract(out, "empty.txt"), "<false>");  // size 0 reads as absent
  EXPECT_EQ(Extract(out, Id), files[3].bytes);
  // The parts add up exactly, so there is no padding between program, list, files and trailer.
  EXPECT_EQ(std::int64_t(bytes.size()),
            10 + trailer.ListSize + 18 + 1000 + 0 + std::int64_t(files[3].bytes.size()) + 520);
}

TEST(LumivexPack, PackageFromAFolderRoundTrips) {
  std::string dir = testsupport::TestDir() + "/src";
  testsupport::WriteFile(dir + "/index.htm", "home");
  // The length 5 is passed because the text holds a zero byte; without it the string would end
  // after "FWS".
  testsupport::WriteFile(dir + "/Pages/Deep/Movie.SWF", std::string("FWS\0\x01", 5));
  testsupport::WriteFile(dir + "/" + Id, "TITLE=x\r\n");
  std::string out = testsupport::TestDir() + "/book";
  lumivexpack::PackFolder(Program(), dir, WithId(), out);
  EXPECT_EQ(Extract(out, "index.htm"), "home");
  EXPECT_EQ(Extract(out, "pages\\deep\\movie.swf"), std::string("FWS\0\x01", 5));
  EXPECT_EQ(Extract(out, Id), "TITLE=x\r\n");
  TStringList list;
  LoadFileList(out, &list);
  // Three files give three entries: the folders Pages and Deep are walked but not listed.
  EXPECT_EQ(list.Count(), 3);
}

TEST(LumivexPack, BadInputIsRefusedAndOutIsNeverHalfWritten) {
  std::string dir = testsupport::TestDir();
  std::string program = Program();
  // The size lies 100 bytes under the limit, so the program alone would pass; the 520-byte trailer
  // already takes the total over it. The refusal comes before copying, so the 2 GB are not read.
  Sparse(dir + "/huge-program", off_t(0x7FFFFFFF) - 100);
  const std::vector<Entry> one = {{"a.htm", "a"}};
  // Changes one thing in otherwise valid options, so a case fails for the reason it names.
  auto with = [](auto change) {
    Options o = WithId();
    change(o);
    return o;
  };
  const struct {
    const char* what;
    std::string program;
    std::vector<Entry> files;
    Options options;
  } cases[] = {
      {"missing program", dir + "/no-program", one, WithId()},
      {"program is a folder", dir, one, WithId()},
      {"program too large for the offsets", dir + "/huge-program", {{"a.htm", std::string(200, 'a')}},
       WithId()},
      {"no files", program, {}, WithId()},
      {"source folder without a backslash", program, one,
       with([](Options& o) { o.sourceFolder = "C:\\Books"; })},
      {"source folder too long", program, one,
       with([](Options& o) { o.sourceFolder = std::string(300, 'x') + "\\"; })},
      {"bar in the product", program, one, with([](Options& o) { o.product = "a|b"; })},
      {"empty id", program, one, with([](Options& o) { o.publicationId = ""; })},
      {"bar in a name", program, {{"a|b.htm", "x"}}, WithId()},
      {"line break in a name", program, {{"a\nb.htm", "x"}}, WithId()},
      {"names equal but for case", program, {{"A.htm", "x"}, {"a.HTM", "y"}}, WithId()},
  };
  // The known content shows after each refusal that the earlier file was neither replaced nor cut
  // short.
  std::string out = testsupport::WriteFile(dir + "/out", "previous");
  for (const auto& c : cases) {
    EXPECT_THROW(lumivexpack::WritePackage(c.program, c.files, c.options, out), lumivexpack::Error)
        << c.what;
    EXPECT_EQ(testsupport::ReadFile(out), "previous") << c.what;
  }
  // The temporary file belongs beside out, so a missing parent folder is an error as well.
  EXPECT_THROW(lumivexpack::WritePackage(program, one, WithId(), dir + "/no/such/out"),
               lumivexpack::Error);

  // A file too large for the offsets is refused before it is read.
  fs::create_directories(dir + "/src");
  testsupport::WriteFile(dir + "/src/small.htm", "x");
  // 1 << 31 is 2147483648, one byte more than MaxPackage.
  Sparse(dir + "/src/big.bin", off_t(1) << 31);
  EXPECT_THROW(lumivexpack::ReadFolder(dir + "/src"), lumivexpack::Error);
  EXPECT_THROW(lumivexpack::ReadFolder(dir + "/no-folder"), lumivexpack::Error);

  // Nothing but out is left in the folder.
  for (const auto& e : fs::directory_iterator(dir))
    EXPECT_EQ(e.path().filename().string().find("out."), std::string::npos) << e.path();
}

TEST(LumivexPack, CommandLinePacksAndExtractsWithItsExitCodes) {
  std::string dir = testsupport::TestDir();
  testsupport::WriteFile(dir + "/src/Pages/Intro.htm", "<p>intro</p>");
  testsupport::WriteFile(dir + "/src/" + Id, "TITLE=Demo\r\n");
  std::string program = Program();
  std::string out = dir + "/book";
  int status = -1;
  // The source folder ends in a backslash, which single quotes pass on literally; in double quotes
  // it would escape the closing quote.
  testsupport::Run(Tool + " pack --program " + Quote(program) + " --source " + Quote(dir + "/src") +
                       " --id " + Id + " --source-folder 'C:\\My Book\\' " + Quote(out),
                   "", &status);
  // Fatal, since the rest of the test reads this package.
  ASSERT_EQ(status, 0);
  EXPECT_EQ(::access(out.c_str(), X_OK), 0);
  TPackageTrailer trailer;
  ReadTrailer(out, trailer);
  EXPECT_EQ(TrailerString(trailer.SourceFolder), "C:\\My Book\\");
  // No --product was given, so the default text appears before the bar.
  EXPECT_EQ(TrailerString(trailer.ProductInfo), "Lumivex 1.0|" + Id);

  // At 600 bytes the file is long enough to hold a 520-byte trailer, so this case is not about a
  // file that is too short.
  std::string zero = testsupport::WriteFile(dir + "/zero", std::string(600, '\0'));
  const struct {
    std::string args;
    int status;
    std::string output;  // standard output, or the first line of standard error
  } cases[] = {
      {"extract " + Quote(out) + " 'PAGES\\intro.htm'", 0, "<p>intro</p>"},
      {"extract " + Quote(out) + " " + Id, 0, "TITLE=Demo\r\n"},
      {"extract " + Quote(out) + " missing.htm", 1, "lumivex-pack: missing.htm: not in the package"},
      {"extract " + Quote(zero) + " a.htm", 2, "List load error!"},
      {"extract " + Quote(dir + "/none") + " a.htm", 2, dir + "/none could not be opened."},
      {"extract " + Quote(out), 2, "lumivex-pack: extract takes PACKAGE and NAME"},
      {"", 2, "lumivex-pack: no command"},
      {"unpack x", 2, "lumivex-pack: unknown command unpack"},
  };
  for (const auto& c : cases) {
    std::string err = dir + "/stderr";
    // Standard error goes to a file so that the returned text is standard output alone.
    std::string stdoutText = testsupport::Run(Tool + " " + c.args + " 2>" + Quote(err), "", &status);
    EXPECT_EQ(status, c.status) << c.args;
    std::string errText = testsupport::ReadFile(err);
    // Bad arguments print the usage after the reason, so the comparison stops at the first line
    // break.
    std::string shown = c.status == 0 ? stdoutText : errText.substr(0, errText.find('\n'));
    EXPECT_EQ(shown, c.output) << c.args;
  }

  // Failed packing leaves no OUT behind.
  const std::string failing[] = {
      "pack --program " + Quote(program) + " --source " + Quote(dir + "/nothing") + " --id x",
      "pack --program " + Quote(dir + "/nothing") + " --source " + Quote(dir + "/src") + " --id x",
      "pack --program " + Quote(program) + " --source " + Quote(dir + "/src"),
      "pack --program " + Quote(program) + " --source " + Quote(dir + "/src") + " --id x --bogus 1",
      "pack --program " + Quote(program) + " --source " + Quote(dir + "/src") + " --id",
  };
  // The first two command lines fail while packing, the others while their arguments are parsed.
  // The last ends in --id, so the target added here becomes the id and the run fails for lack of
  // OUT.
  for (const std::string& args : failing) {
    std::string target = dir + "/failed";
    testsupport::Run(Tool + " " + args + " " + Quote(target) + " 2>/dev/null", "", &status);
    EXPECT_NE(status, 0) << args;
    EXPECT_FALSE(fs::exists(target)) << args;
  }
}

// The packer runs where no browser or window system is installed, a build machine say.
TEST(LumivexPack, TheToolLoadsNoQtLibrary) {
  int status = -1;
  const std::string libraries = testsupport::Run("ldd " + Quote(Tool), "", &status);
  ASSERT_EQ(status, 0);
  // Guards the next check: an empty or unexpected listing would also lack "libQt6" and pass for
  // nothing.
  ASSERT_NE(libraries.find("libc.so"), std::string::npos) << libraries;
  EXPECT_EQ(libraries.find("libQt6"), std::string::npos) << libraries;
}
