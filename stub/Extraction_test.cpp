/*
 * Runs the stub's extraction inside the test process on packages made for each case. A test packs
 * files into a copy of a program file, adopts that package so that this process's blocks and
 * program path stand for it, calls the loaders and ExtractPackage, and compares the folder, the
 * message boxes and the start page with what it expects. theApp, BrandSettings and the blocks are
 * shared by all of this, so the order pack, adopt, load, extract matters, and leftovers are
 * cleared between cases. One test runs a packed program as a process of its own, and the last
 * covers deletion at exit.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QMessageBox>
#include <QTimer>

#include <sys/stat.h>
#include <unistd.h>

#include <clocale>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "platform/testsupport/testsupport.h"
#include "platform/win/temppath.h"
#include "stub/DataBlocks.h"
#include "stub/PackageInPlace.h"
#include "stub/SievomarApp.h"
#include "tools/sievomarpack.h"

namespace {

using testsupport::ReadFile;
using testsupport::TestDir;
using testsupport::WriteFile;
using Files = std::vector<sievomarpack::File>;
using Contents = std::map<std::string, std::string>;

// What is kept of a message box, copied out because the box itself is gone once it has been
// closed.
struct Box {
  std::string text, caption;
  QMessageBox::Icon icon = QMessageBox::NoIcon;
};

// While it lives, every message box is noted and closed with OK, as a user would.
class Boxes {
 public:
  // ExtractPackage does not return while its box is open, so the answer has to come from inside
  // the box's own event loop, where this timer still fires. The object must therefore exist before
  // the call that may show a box.
  Boxes() {
    QObject::connect(&timer_, &QTimer::timeout, [this] {
      auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
      // No box is up, or it is not on the screen yet: the next tick, 5 ms later, looks again.
      if (!box || !box->isVisible()) return;
      // Noted before the click, which closes the box.
      seen.push_back({box->text().toStdString(), box->windowTitle().toStdString(), box->icon()});
      testsupport::ClickButton(box, "OK");
    });
    timer_.start(5);
  }
  std::vector<Box> seen;

 private:
  QTimer timer_;
};

// The boxes are copied out of Boxes, so the outcome can be checked after the timer is gone.
struct Outcome {
  BOOL result;
  std::vector<Box> boxes;
};

const std::string Club = "https://club.example.com/";

// The stub as this process is: its blocks, patched the way sievomar-pack patches a program
// file, with the package file as the program file. Each test gets the blocks as built back.
class Extraction : public testing::Test {
 protected:
  void SetUp() override {
    BrandSettings = {};
    g_strEbookName.Empty();
    // ExtractPackage takes the first page as start page only while this is empty, so a value left
    // by an earlier test would hide that choice.
    theApp.m_strStartPage.Empty();
    folder_ = PackageInPlace::MakeExtractionFolder();
    ASSERT_FALSE(folder_.empty());
    // folder_ ends in a slash: the first parent_path only drops that slash, the second goes up to
    // the folder above.
    temp_ = std::filesystem::path(folder_).parent_path().parent_path().string() + "/";  // the TEMP folder
    books_ = TestDir() + "/Books 1.0/";
    std::filesystem::create_directories(books_);
    // Dots in the name and a space and dots in the folder make sure that neither is taken for an
    // extension or cut short when the program path is put together.
    program_ = books_ + "The.Fog-1.0";
  }
  // A program file that carries this stub's blocks as built, for the packer to patch.
  std::string StubProgram() { return inPlace_.StubProgram(TestDir() + "/stub-program"); }

  static void SetText(LPCTSTR& text, const char* value) { PackageInPlace::SetText(text, value); }
  static void Adopt(const std::string& package) { PackageInPlace::Adopt(package); }

  void Pack(const Files& files, const sievomarpack::Options& options = {}) {
    // The package must be complete on disk before Adopt takes it over.
    sievomarpack::WritePackage(StubProgram(), files, options, program_);
    Adopt(program_);
  }

  // A damaged table: the entries as given, appended behind the program image.
  void PackDamaged(const sievomarpack::RawTable& table, const std::string& appended) {
    // The raw table goes in without being worked out from real files, so offsets, sizes and names
    // may contradict each other.
    sievomarpack::WriteDamaged(StubProgram(), {}, table, appended, program_);
    Adopt(program_);
  }

  // The offset of the first appended byte.
  std::uint32_t Appended() { return std::uint32_t(ReadFile(StubProgram()).size()); }

  // Start-up's order: the loaders, then extraction.
  Outcome Extract() {
    // Extraction does not load anything itself: it uses BrandSettings and g_strEbookName as these
    // two calls leave them.
    LoadBranding();
    LoadTitleBlock();
    // Created after the loaders and just before extraction, so the boxes seen are extraction's
    // own.
    Boxes boxes;
    BOOL result = theApp.ExtractPackage();
    return {result, boxes.seen};
  }

  // One page through extraction: what is written for it.
  std::string Page(const std::string& page, const sievomarpack::Options& options) {
    // The folder is emptied and made again under the same path, which theApp still holds, so the
    // page read below cannot come from an earlier case.
    std::filesystem::remove_all(folder_);
    mkdir(folder_.c_str(), 0700);
    // Clears image above all. LoadBranding does not touch it, and extraction sets it only in
    // advert mode 0, so the picture of an earlier case would otherwise appear in this page.
    BrandSettings = {};
    Pack({{"page.htm", page}}, options);
    Outcome out = Extract();
    EXPECT_TRUE(out.result);
    EXPECT_TRUE(out.boxes.empty());
    return ReadFile(folder_ + "page.htm");
  }

  // File names relative to the folder with their contents. Files in subfolders appear as "sub/x";
  // an empty directory does not appear at all.
  Contents Extracted() { return testsupport::FolderContents(folder_); }

  PackageInPlace inPlace_;  // put back after each test
  std::string temp_, folder_, books_, program_;
};

// A full set of brand values, so that no fallback applies unless a case asks for it by emptying a
// field or choosing mode 0. more runs last and can override any of them. The reseller number is
// left at its default, which gives the club's page as link.
sievomarpack::Options Brand(int advertMode, std::function<void(sievomarpack::Branding&)> more = {}) {
  sievomarpack::Options o;
  o.branding.advertMode = advertMode;
  o.branding.cbid = "nick";
  o.branding.turbo = "777";
  o.branding.brName = "Brand";
  o.branding.brLink = "https://brand.example.org/";
  o.branding.advTitle = "Advert title";
  o.branding.advLink = "https://advert.example.org/";
  o.branding.advText = "Advert text";
  if (more) more(o.branding);
  return o;
}

void ExpectOneBox(const Outcome& out, const std::string& text, const char* what = "") {
  EXPECT_FALSE(out.result) << what;
  // A fatal check, because boxes[0] below must not be read when no box was shown. It leaves only
  // this helper; the calling test continues.
  ASSERT_EQ(out.boxes.size(), 1u) << what;
  EXPECT_EQ(out.boxes[0].text, text) << what;
  EXPECT_EQ(out.boxes[0].caption, "Ebook") << what;
  EXPECT_EQ(out.boxes[0].icon, QMessageBox::Critical) << what;
}

}  // namespace

// Each step replaces what the steps before it left: a value holding a later placeholder is
// replaced by that step, one holding its own or an earlier one stays as written.
TEST_F(Extraction, PlaceholdersAreReplacedInTableOrderWithTheirLetterCase) {
  // The steps run in the order of RebrandedPage's table. A title with ZOV_REPLACE_LINK goes in at
  // the first step and is completed at the second; a cbid with ZOV_REPLACE_ADVTEXT arrives after
  // that step has passed and stays. In the false start, the search finds the full name 12 bytes in
  // and leaves "ZOV_REPLACE_" before the 777. The image is empty here because only mode 0 fills
  // it.
  const struct {
    const char* what;
    sievomarpack::Options options;
    std::string page, want;
  } cases[] = {
      {"every value", Brand(2), "ZOV_REPLACE_EBOOKNAME|ZOV_REPLACE_LINK|ZOV_REPLACE_BRNAME|ZOV_REPLACE_BRLINK|"
                                "ZOV_REPLACE_ADVTITLE|ZOV_REPLACE_ADVTEXT|ZOV_REPLACE_ADVLINK|ZOV_REPLACE_IMAGE|"
                                "ZOV_REPLACE_CBID|ZOV_REPLACE_TURBO",
       "Ebook|" + Club + "|Brand|https://brand.example.org/|Advert title|Advert text|https://advert.example.org/||"
                         "nick|777"},
      {"a title holding a later placeholder",
       [] {
         // The title belongs to the options, not to the branding, so Brand's callback cannot reach
         // it and a lambda builds the whole record.
         auto o = Brand(1);
         o.title = "Book ZOV_REPLACE_LINK";
         return o;
       }(),
       "<title>ZOV_REPLACE_EBOOKNAME</title>", "<title>Book " + Club + "</title>"},
      {"an advert text holding a later placeholder", Brand(1, [](auto& b) { b.advText = "by ZOV_REPLACE_CBID"; }),
       "ZOV_REPLACE_ADVTEXT", "by nick"},
      {"a value holding an earlier placeholder", Brand(1, [](auto& b) { b.cbid = "ZOV_REPLACE_ADVTEXT"; }),
       "ZOV_REPLACE_CBID", "ZOV_REPLACE_ADVTEXT"},
      {"a value holding its own placeholder", Brand(1, [](auto& b) { b.brName = "ZOV_REPLACE_BRNAME!"; }),
       "ZOV_REPLACE_BRNAME", "ZOV_REPLACE_BRNAME!"},
      {"a value holding a switch", Brand(1, [](auto& b) { b.advTitle = "ZOV_REPLACE_COMMENTC1x"; }),
       "ZOV_REPLACE_ADVTITLE", "<!--x"},
      {"other letter case", Brand(1), "zov_replace_link Zov_Replace_Link ZOV_REPLACE_link",
       "zov_replace_link Zov_Replace_Link ZOV_REPLACE_link"},
      {"every occurrence, and a match after a false start", Brand(1),
       "ZOV_REPLACE_TURBOZOV_REPLACE_TURBO ZOV_REPLACE_ZOV_REPLACE_TURBO", "777777 ZOV_REPLACE_777"},
      {"empty values remove their placeholders", Brand(1, [](auto& b) { b.turbo = b.advLink = b.advText = ""; }),
       "[ZOV_REPLACE_TURBO][ZOV_REPLACE_ADVLINK][ZOV_REPLACE_ADVTEXT][ZOV_REPLACE_IMAGE]", "[][][][]"},
      {"a byte that begins no character counts as one", Brand(1), "\xC3ZOV_REPLACE_TURBO\xE2\x82ZOV_REPLACE_CBID",
       "\xC3" "777\xE2\x82nick"},
      {"text in other characters stays as it is", Brand(1), "\xC3\xA9t\xC3\xA9 ZOV_REPLACE_CBID \xE2\x82\xAC",
       "\xC3\xA9t\xC3\xA9 nick \xE2\x82\xAC"},
  };
  for (const auto& c : cases) EXPECT_EQ(Page(c.page, c.options), c.want) << c.what;
}

// In a double-byte code page a trail byte can have the value of "Z": no match starts there.
TEST_F(Extraction, NoMatchStartsInsideATwoByteCharacter) {
  // Copied into a string, since the text setlocale returns may be overwritten by the next call.
  const std::string old = std::setlocale(LC_ALL, nullptr);
  // A setlocale that fails changes nothing, so skipping here leaves no locale to restore.
  if (!std::setlocale(LC_ALL, "zh_TW.BIG5")) GTEST_SKIP() << "locale zh_TW.BIG5 missing (.ci/install-deps builds it)";
  // Here a match counts only if walking from the last boundary arrives exactly at it. In the last
  // case the first hit is at offset 1, inside the character \xA4Z; the walk goes on to offset 2,
  // and the next hit, at 18, is a character start and is replaced. In the third case \xA4\xA4 is
  // one character and \xA4Z the next, so the only hit is refused.
  const struct {
    std::string page, want;
  } cases[] = {
      {"\xA4ZOV_REPLACE_TURBO", "\xA4ZOV_REPLACE_TURBO"},        // \xA4Z is one character
      {"\xA4\x40ZOV_REPLACE_TURBO", "\xA4\x40" "777"},            // after a whole character
      {"\xA4\xA4\xA4ZOV_REPLACE_TURBO", "\xA4\xA4\xA4ZOV_REPLACE_TURBO"},
      {"\x80ZOV_REPLACE_TURBO", "\x80" "777"},                    // \x80 begins no character
      {"\xA4ZOV_REPLACE_TURBOZOV_REPLACE_TURBO", "\xA4ZOV_REPLACE_TURBO777"},
  };
  for (const auto& c : cases) EXPECT_EQ(Page(c.page, Brand(1)), c.want) << c.page;
  // The locale belongs to the process, and later tests would run in Big5 without this. The checks
  // in the loop are not fatal, so this line is reached even when one fails.
  std::setlocale(LC_ALL, old.c_str());
}

TEST_F(Extraction, SwitchesFollowTheAdvertModeAndSectionC) {
  // The placeholders come in pairs around a letter and a space. For a shown section both become
  // nothing and "a " is left; for a hidden one they become "<!--" and "-->", which gives "<!--a
  // -->".
  const std::string page = "ZOV_REPLACE_COMMENTA1a ZOV_REPLACE_COMMENTA2|ZOV_REPLACE_COMMENTB1b ZOV_REPLACE_COMMENTB2|"
                           "ZOV_REPLACE_COMMENTD1d ZOV_REPLACE_COMMENTD2|ZOV_REPLACE_COMMENTC1c ZOV_REPLACE_COMMENTC2";
  auto shown = [](const char* s) { return std::string(s) + " "; };
  auto hidden = [](const char* s) { return std::string("<!--") + s + " -->"; };
  // Section A is the general case: only 1 and 3 hide it, so -1 shows it just as 0 and 2 do. B
  // needs exactly 1, D exactly 3.
  const struct {
    int advertMode;
    std::string a, b, d;
  } modes[] = {
      {0, shown("a"), hidden("b"), hidden("d")},  {1, hidden("a"), shown("b"), hidden("d")},
      {2, shown("a"), hidden("b"), hidden("d")},  {3, hidden("a"), hidden("b"), shown("d")},
      {-1, shown("a"), hidden("b"), hidden("d")},
  };
  for (const auto& m : modes)
    for (std::uint32_t showC : {0u, 1u}) {
      // Section C has its own flag and must come out the same in each advert mode.
      auto o = Brand(m.advertMode, [&](auto& b) { b.showSectionC = showC; });
      EXPECT_EQ(Page(page, o), m.a + "|" + m.b + "|" + m.d + "|" + (showC ? shown("c") : hidden("c")))
          << m.advertMode << " " << showC;
    }
}

// advertMode 0: the defaults take the place of the block's adverts, byte for byte.
TEST_F(Extraction, AdvertModeZeroPutsInTheAdvertDefaults) {
  // Brand still supplies a title, text and link for the advert, and mode 0 must discard all three.
  // The advert's link and the one inside the picture both become the reseller link, 123456 -
  // 100000 = 23456.
  auto o = Brand(0, [](auto& b) { b.resellerNumber = 123456; });
  const std::string link = "https://stub.example.com/info/?r=23456";
  // The bare line feeds stay as they are: line ends are converted before the pages are written,
  // while this text is put in only when a page is rebranded.
  const std::string text =
      "Join the Marrowfen and you can put your own adverts on brand new Master Resale Rights ebooks and software "
      "tools just like this one <u>every single month</u>, then sell them or give them away.\n"
      "<br><br>As your ebooks and tools spread across the Internet, they will carry your adverts to an <b>ever "
      "increasing audience</b>.\n"
      "<br><br>You can advertise anything you want - your own products, affiliate programs or anything else.\n"
      "<br><br>You'll also get access to our superb collection of Premium Software which you can <b>private "
      "label</b>, sell and keep all the money.\n"
      "<br><br>Plus loads of niche products, special tools, training and much more.\n";
  EXPECT_EQ(Page("ZOV_REPLACE_ADVTITLE|ZOV_REPLACE_ADVTEXT|ZOV_REPLACE_ADVLINK|ZOV_REPLACE_IMAGE|ZOV_REPLACE_LINK", o),
            "<font color=#b00000><u>Put Your Own Adverts Here</u></font>|" + text + "|" + link +
                "|<BR><A href=\"" + link + "\" target=_blank><IMG src=\"zovxbox2.jpg\" border=0></A><BR>|" + link);
}

TEST_F(Extraction, EmptyBrandValuesFallBack) {
  // Name and link fall back as a pair, so if either is empty the other is replaced too and a
  // foreign name never stands beside the club's link. cbid has a fallback of its own; turbo has
  // none and stays empty.
  const std::string page = "ZOV_REPLACE_BRNAME|ZOV_REPLACE_BRLINK|ZOV_REPLACE_CBID|ZOV_REPLACE_TURBO";
  const struct {
    const char* what;
    sievomarpack::Options options;
    std::string want;
  } cases[] = {
      {"brName without brLink", Brand(1, [](auto& b) { b.brLink = ""; }), "The Marrowfen|" + Club + "|nick|777"},
      {"brLink without brName", Brand(1, [](auto& b) { b.brName = ""; }), "The Marrowfen|" + Club + "|nick|777"},
      {"no cbid, no turbo", Brand(1, [](auto& b) { b.cbid = b.turbo = ""; }),
       "Brand|https://brand.example.org/|brightmoor|"},
      {"the defaults flag", [] {
         sievomarpack::Options o = Brand(1);
         // Here the values come from LoadBranding, not from the page's fallbacks, which is why
         // turbo is 5517 and not empty.
         o.branding.useDefaults = true;
         return o;
       }(), "The Marrowfen|" + Club + "|brightmoor|5517"},
  };
  for (const auto& c : cases) EXPECT_EQ(Page(page, c.options), c.want) << c.what;
}

// Only the first kind of line end present is converted; HTML is left alone.
TEST_F(Extraction, AdvertLineEndsBecomeBreaks) {
  // CR LF is looked for first, then LF, then CR, and the first kind found is the only one
  // replaced. "a\nb\n\rc" holds no CR LF pair, since its last two line ends stand the other way
  // round, so both LFs are converted and the CR stays. A single "<" anywhere stops the conversion.
  const struct {
    std::string text, want;
  } cases[] = {
      {"a\r\nb\nc\rd", "a<br>\r\nb\nc\rd"},
      {"a\nb\n\rc", "a<br>\r\nb<br>\r\n\rc"},
      {"a\rb\r", "a<br>\r\nb<br>\r\n"},
      {"<b>a</b>\r\nb\nc", "<b>a</b>\r\nb\nc"},
      {"one line", "one line"},
  };
  for (const auto& c : cases) {
    // Mode 1, because mode 0 would replace both texts. One input in both fields shows that title
    // and text are converted alike.
    auto o = Brand(1, [&](auto& b) { b.advTitle = b.advText = c.text; });
    EXPECT_EQ(Page("ZOV_REPLACE_ADVTITLE|ZOV_REPLACE_ADVTEXT", o), c.want + "|" + c.want) << c.text;
  }
}

// The last page named exactly index.html or index.htm, else the first page, else none.
TEST_F(Extraction, TheStartPageIsTheLastIndexPageOrTheFirstPage) {
  // In the first case a.html is taken as first page, index.htm replaces it, b.htm does not, and
  // index.html replaces it again. "Index.html" is no exact match, so it wins only by being the
  // first page. The extension is matched whatever its case, so PAGE.HTM is a page, while
  // index.htm.png is a plain file.
  const struct {
    std::vector<std::string> names;
    std::string start;
  } cases[] = {
      {{"a.html", "index.htm", "b.htm", "index.html", "pic.png"}, "index.html"},
      {{"index.html", "a.html", "index.htm"}, "index.htm"},
      {{"pic.png", "a.html", "b.htm"}, "a.html"},
      {{"pic.png", "Index.html", "x.htm"}, "Index.html"},
      {{"PAGE.HTM", "index.htm.png"}, "PAGE.HTM"},
      {{"empty.htm", "b.htm"}, "empty.htm"},
      {{"pic.png", "doc.pdf"}, ""},
  };
  for (const auto& c : cases) {
    std::filesystem::remove_all(folder_);
    mkdir(folder_.c_str(), 0700);
    // Each case needs an empty start page, or the first-page rule would see the previous case's
    // path.
    theApp.m_strStartPage.Empty();
    Files files;
    for (const std::string& n : c.names) files.push_back({n, n == "empty.htm" ? "" : "<p>ZOV_REPLACE_TURBO</p>"});
    Pack(files, Brand(1));
    Outcome out = Extract();
    EXPECT_TRUE(out.result) << c.names[0];
    EXPECT_TRUE(out.boxes.empty()) << c.names[0];
    EXPECT_STREQ(theApp.m_strStartPage, c.start.empty() ? "" : (folder_ + c.start).c_str()) << c.names[0];
    for (const std::string& n : c.names) {
      // ends_with heeds letter case, so the capital form used in the table is listed separately.
      bool page = n.ends_with(".htm") || n.ends_with(".html") || n.ends_with(".HTM");
      std::string want = n == "empty.htm" ? "" : page ? "<p>777</p>" : "<p>ZOV_REPLACE_TURBO</p>";
      EXPECT_EQ(ReadFile(folder_ + n), want) << n;
    }
  }
}

// Pages end at their first zero byte; plain files go byte for byte, zero bytes and
// placeholders included; a later entry of a name replaces the earlier one.
TEST_F(Extraction, FilesAreWrittenWholePagesUpToTheirFirstZeroByte) {
  // The length is given because the literal contains zero bytes, at which a plain conversion to a
  // string would stop.
  const std::string picture = std::string("\x89PNG\0\0ZOV_REPLACE_LINK\r\n\xFF", 24);
  // The page is cut at its zero byte before any replacing, so the second placeholder in cut.htm
  // disappears with the rest. Repeated names are written in table order, and the second content
  // must leave nothing of the first behind.
  Pack({{"cut.htm", std::string("before ZOV_REPLACE_TURBO\0after ZOV_REPLACE_TURBO", 48)},
        {"pic.png", picture},
        {"empty.png", ""},
        {"empty.html", ""},
        {"twice.png", "first"},
        {"twice.htm", "first"},
        {"twice.png", "second"},
        {"twice.htm", "second ZOV_REPLACE_TURBO"}},
       Brand(1));
  Outcome out = Extract();
  EXPECT_TRUE(out.result);
  EXPECT_TRUE(out.boxes.empty());
  EXPECT_EQ(Extracted(), (Contents{{"cut.htm", "before 777"},
                                   {"pic.png", picture},
                                   {"empty.png", ""},
                                   {"empty.html", ""},
                                   {"twice.png", "second"},
                                   {"twice.htm", "second 777"}}));
  // The first page in the table, though a picture may come earlier or later; none of the pages
  // after it is named index.htm or index.html.
  EXPECT_STREQ(theApp.m_strStartPage, (folder_ + "cut.htm").c_str());
}

TEST_F(Extraction, AnUnmergedOrEmptyTableIsReportedBeforeTheFileIsRead) {
  g_dataBlockTable.fileTable->fileCount = 3;  // the sentinel still stands
  // The help path now leads to a program that does not exist. If extraction read the file before
  // testing the table, another box would appear and ExpectOneBox would fail.
  SetText(theApp.m_pszHelpFilePath, (books_ + "missing.HLP").c_str());
  EXPECT_FALSE(theApp.PackageHasProgram());
  ExpectOneBox(Extract(), "Stub not merged with any HTML/image files", "unmerged");

  // Packing no files still removes the sentinel, so this reaches the second check, the one for a
  // count of 0.
  Pack({});
  EXPECT_FALSE(theApp.PackageHasProgram());
  ExpectOneBox(Extract(), "There are no HTML/image files in the package", "empty");
  EXPECT_TRUE(Extracted().empty());
}

TEST_F(Extraction, PackageHasProgramLooksForAnExeExtension) {
  // Only the part from the last dot counts, in any letter case: "setup.exe.txt" is no program,
  // "exe" has no extension, and ".exe" is one by itself.
  const struct {
    std::vector<std::string> names;
    BOOL has;
  } cases[] = {
      {{"a.htm", "SETUP.EXE"}, TRUE},
      {{"setup.exe.txt"}, FALSE},
      {{"exe"}, FALSE},
      {{"a.htm", ".exe"}, TRUE},
      {{"tool.exe"}, TRUE},
  };
  for (const auto& c : cases) {
    Files files;
    for (const std::string& n : c.names) files.push_back({n, "x"});
    Pack(files);
    EXPECT_EQ(theApp.PackageHasProgram(), c.has) << c.names.back();
  }
  // Only the counted entries: a program behind them is not looked at.
  Pack({{"a.htm", "x"}, {"tool.exe", "x"}});
  // Lowered in the block after packing: the entry for tool.exe is still there at index 1, but the
  // loop ends at the count.
  g_dataBlockTable.fileTable->fileCount = 1;
  EXPECT_FALSE(theApp.PackageHasProgram());
}

// A damaged table: the entry's box, FALSE, the earlier files kept, and nothing written
// anywhere else in the TEMP folder or beside it.
TEST_F(Extraction, ADamagedEntryStopsExtractionBeforeAnythingOfItIsTouched) {
  const std::string tempParent = std::filesystem::path(temp_).parent_path().parent_path().string();
  // Everything under the TEMP folder's parent except the extraction folder itself; compared before
  // and after, it shows any file created, changed or removed elsewhere.
  auto outside = [&] {
    Contents all = testsupport::FolderContents(tempParent);
    std::string inside = std::filesystem::relative(folder_, tempParent).string();
    std::erase_if(all, [&](const auto& kv) { return kv.first.starts_with(inside); });
    return all;
  };
  const std::uint32_t base = Appended();
  // FIRST takes bytes 0 to 4, HOSTILE 5 to 11 and AFTER 12 to 16, counted from base; the program
  // file ends at base + 17.
  const std::string appended = "FIRST" "HOSTILE" "AFTER";
  const std::string unterminated(92, 'n');
  // An entry of 8 bytes at base + 10 ends at base + 18, one byte past the file. In wrap.htm,
  // 0xFFFFFF00 + 0x200 would be 0x100 in 32 bits and look valid; extraction adds in 64 bits and
  // gets 0x100000100. The message counts files from 1, so the bad entry at index 1 is "file 2".
  const struct {
    sievomarpack::RawEntry entry;
    std::string box;
  } cases[] = {
      {{base + 5, 7, "../x"}, "the name of its file 2, \"../x\", is not a bare file name."},
      {{base + 5, 7, "a/b"}, "the name of its file 2, \"a/b\", is not a bare file name."},
      {{base + 5, 7, "a\\b"}, "the name of its file 2, \"a\\b\", is not a bare file name."},
      {{base + 5, 7, "c:x"}, "the name of its file 2, \"c:x\", is not a bare file name."},
      {{base + 5, 7, ".."}, "the name of its file 2, \"..\", is not a bare file name."},
      {{base + 5, 7, "."}, "the name of its file 2, \".\", is not a bare file name."},
      {{base + 5, 7, ""}, "the name of its file 2, \"\", is not a bare file name."},
      {{base + 5, 7, unterminated}, "the name of its file 2, \"" + unterminated + "\", is not a bare file name."},
      {{base + 10, 8, "past.png"}, "its file 2, \"past.png\", does not lie inside the program file."},
      {{base + 10, 8, "past.htm"}, "its file 2, \"past.htm\", does not lie inside the program file."},
      {{0xFFFFFF00u, 0x200u, "wrap.htm"}, "its file 2, \"wrap.htm\", does not lie inside the program file."},
  };
  for (const auto& c : cases) {
    std::filesystem::remove_all(folder_);
    mkdir(folder_.c_str(), 0700);
    // The bad entry stands between two good ones: first.png must remain and after.png must not
    // appear, because extraction ends at the first damaged entry.
    PackDamaged({3, 1, {{base, 5, "first.png"}, c.entry, {base + 12, 5, "after.png"}}}, appended);
    // Taken after packing, so the package file written just above is not mistaken for something
    // extraction did.
    const Contents before = outside();
    ExpectOneBox(Extract(), "This ebook is damaged: " + c.box, c.box.c_str());
    EXPECT_EQ(Extracted(), (Contents{{"first.png", "FIRST"}})) << c.box;
    EXPECT_EQ(outside(), before) << c.box;
  }
}

// Never past the hundredth entry, whatever the count says.
TEST_F(Extraction, ACountAboveAHundredReadsTheHundredEntries) {
  const std::uint32_t base = Appended();
  sievomarpack::RawTable table{5000, 1, {}};
  // One byte each from the hundred appended ones, under names that differ, so the number of files
  // in the folder equals the number of entries read.
  for (int i = 0; i < 100; ++i) table.entries.push_back({base + std::uint32_t(i), 1, "f" + std::to_string(i) + ".png"});
  PackDamaged(table, std::string(100, 'x'));
  // The same limit holds in PackageHasProgram, which would otherwise read on towards entry 5000.
  EXPECT_FALSE(theApp.PackageHasProgram());
  Outcome out = Extract();
  EXPECT_TRUE(out.result);
  EXPECT_TRUE(out.boxes.empty());
  EXPECT_EQ(Extracted().size(), 100u);

  // Fewer entries filled than counted: the first empty one is a damaged entry.
  table.entries.resize(2);
  PackDamaged(table, std::string(100, 'x'));
  std::filesystem::remove_all(folder_);
  mkdir(folder_.c_str(), 0700);
  ExpectOneBox(Extract(), "This ebook is damaged: the name of its file 3, \"\", is not a bare file name.");
  EXPECT_EQ(Extracted(), (Contents{{"f0.png", "x"}, {"f1.png", "x"}}));
}

// The failures of reading and writing: the box of the function that failed, FALSE, and the
// files written before the failure left in the folder.
TEST_F(Extraction, ReadAndWriteFailuresShowTheirBoxAndKeepTheEarlierFiles) {
  // Pictures and pages alternate, so a failure at b.htm or c.png has earlier files to keep and
  // later ones that must not be written.
  const Files files = {{"a.png", "A"}, {"b.htm", "B"}, {"c.png", "C"}, {"d.htm", "D"}};
  {
    Pack(files);
    // Write permission only, so opening the program file for reading fails.
    chmod(program_.c_str(), 0200);
    ExpectOneBox(Extract(), "Unable to read file: " + program_, "unreadable program file");
    EXPECT_TRUE(Extracted().empty());
    // The next Pack writes to this same path, and extraction must be able to read it again.
    chmod(program_.c_str(), 0700);
  }
  {
    Pack(files);
    // A directory under the target's name can be neither deleted as a file nor opened for writing,
    // which makes exactly this entry fail.
    std::filesystem::create_directory(folder_ + "b.htm");
    // This box comes from WriteWholeFile, since ExtractPackage itself only returns FALSE for a
    // page. For a plain file it is the other way round: WritePlainFile is silent and
    // ExtractPackage shows the box.
    ExpectOneBox(Extract(), "Failed to write file " + folder_ + "b.htm", "page");
    EXPECT_EQ(Extracted(), (Contents{{"a.png", "A"}}));
  }
  {
    // Also removes the directory b.htm from the block above, which would otherwise stop this run
    // one file too early.
    std::filesystem::remove_all(folder_);
    mkdir(folder_.c_str(), 0700);
    Pack(files);
    std::filesystem::create_directory(folder_ + "c.png");
    ExpectOneBox(Extract(), "Unable to create temp files for ebook", "plain file");
    EXPECT_EQ(Extracted(), (Contents{{"a.png", "A"}, {"b.htm", "B"}}));
  }
}

// Without a folder from the help path, the program file is the executable name alone, which
// the current folder resolves.
TEST_F(Extraction, WithoutAProgramFolderTheCurrentFolderResolvesTheName) {
  Pack({{"a.png", "A"}});
  // A help path with no folder part. GetProgramFolder reports that in a box, yet extraction
  // carries on with the bare executable name.
  SetText(theApp.m_pszHelpFilePath, "The.Fog-1.0.HLP");
  const std::string cwd = std::filesystem::current_path().string();
  std::filesystem::current_path(books_);
  Outcome out = Extract();
  // Put back before the checks, because a failing ASSERT leaves the test at once and later tests
  // would start in the wrong folder.
  std::filesystem::current_path(cwd);
  EXPECT_TRUE(out.result);
  ASSERT_EQ(out.boxes.size(), 1u);
  // ExpectOneBox does not fit here: it demands a FALSE result, while this box is only a notice and
  // the extraction succeeds.
  EXPECT_EQ(out.boxes[0].text, "Windows Error - cannot determine Vovovar Eduvuviz file path \n\nHelp path is: The.Fog-1.0.HLP");
  EXPECT_EQ(Extracted(), (Contents{{"a.png", "A"}}));
}

// The built program, patched by sievomar-pack and run under a name with dots in a folder
// with capitals: it reads the patched blocks and extracts its own files.
TEST_F(Extraction, APackagedCopyOfTheBuiltProgramExtractsItself) {
  const std::string picture = testsupport::Png(3, 2, 0x336699);
  // The literal is split after \x7F because "E" is a hexadecimal digit and would be read as part
  // of the escape. The run of zero bytes shows that a plain file is not cut the way a page is.
  const std::string program = std::string("\x7F" "ELF", 4) + std::string(300, '\0') + "program bytes";
  WriteFile(TestDir() + "/in/index.htm", "<title>ZOV_REPLACE_EBOOKNAME</title>ZOV_REPLACE_BRNAME ZOV_REPLACE_LINK");
  WriteFile(TestDir() + "/in/pic.png", picture);
  WriteFile(TestDir() + "/in/setup.exe", program);
  int status = -1;
  // Goes through the packer's command line and the built probe program, not this process's blocks.
  // Reseller 100042 gives 100042 - 100000 = 42 in the link.
  testsupport::Run("'" BUILD_DIR "/tools/sievomar-pack' --program '" BLOCKS_PROBE "' --title 'The Fog' "
                   "--reseller 100042 --brand-name 'Fog Books' --brand-link https://fog.example.org/ "
                   "--advert-mode 1 '" + program_ + "' '" + TestDir() + "/in/pic.png' '" + TestDir() +
                   "/in/index.htm' '" + TestDir() + "/in/setup.exe'",
                   "", &status);
  ASSERT_EQ(status, 0);
  const std::string said = testsupport::Run("'" + program_ + "' extract '" + folder_ + "'", "", &status);
  EXPECT_EQ(status, 0);
  // The line end is part of each text, so "r=42" cannot be satisfied by a longer number.
  for (const char* line : {"title=The Fog\n", "brName=Fog Books\n", "link=https://stub.example.com/info/?r=42\n",
                           "appName=Ebook\n", "hasProgram=1\n", "extracted=1\n"})
    EXPECT_NE(said.find(line), std::string::npos) << line << " in\n" << said;
  EXPECT_NE(said.find("startPage=" + folder_ + "index.htm\n"), std::string::npos) << said;
  EXPECT_EQ(Extracted(), (Contents{{"pic.png", picture},
                                   {"setup.exe", program},
                                   {"index.htm", "<title>The Fog</title>Fog Books https://stub.example.com/info/?r=42"}}));
}

// At exit only the package's own files go: entries whose names are not bare file names are
// skipped (nothing outside the folder is touched), missing files are passed over, and what
// the user put into the folder stays.
TEST_F(Extraction, ExitDeletesThePackageFilesAndNothingElse) {
  // Lies beside the extraction folder, so that "../victims/x" seen from there names a file that
  // really exists.
  const std::string parent = temp_ + "victims/";
  std::filesystem::create_directories(parent + "sub");
  const std::string inFolder = folder_ + "sub/";
  std::filesystem::create_directories(inFolder);
  // A file waits at the places the unusable names could lead to, so a deletion that followed such
  // a name would be noticed.
  for (const std::string& f : {parent + "x", parent + "sub/x", inFolder + "x", temp_ + "x"}) WriteFile(f, "keep");
  const std::uint32_t base = Appended();
  // Of these nine entries only a.htm and B.PNG are both bare names and present in the folder;
  // gone.png is never created. The last name fills its 92 bytes without a zero and so does not
  // count as a bare name.
  PackDamaged({9,
               1,
               {{base, 1, "a.htm"},
                {base, 1, "../victims/x"},
                {base, 1, "sub/x"},
                {base, 1, "..\\x"},
                {base, 1, "c:x"},
                {base, 1, ".."},
                {base, 1, "gone.png"},
                {base, 1, "B.PNG"},
                {base, 1, std::string(92, 'n')}}},
              "x");
  WriteFile(folder_ + "a.htm", "page");
  WriteFile(folder_ + "B.PNG", "picture");
  // Differs from the entry B.PNG in letter case only and must survive, so names are compared
  // exactly.
  WriteFile(folder_ + "b.png", "another letter case");
  WriteFile(folder_ + "notes.txt", "the user's");
  // 91 letters, what would be left of the unterminated name if it were shortened by one to make
  // room for a zero byte.
  WriteFile(folder_ + std::string(91, 'n'), "a name cut short");

  theApp.DeleteExtractedFiles();
  EXPECT_EQ(Extracted(), (Contents{{"b.png", "another letter case"},
                                   {"notes.txt", "the user's"},
                                   {"sub/x", "keep"},
                                   {std::string(91, 'n'), "a name cut short"}}));
  // Contents are compared, not just presence, so a file emptied or rewritten would be caught as
  // well.
  for (const std::string& f : {parent + "x", parent + "sub/x", temp_ + "x"}) EXPECT_EQ(ReadFile(f), "keep") << f;

  // A run that made no folder deletes nothing.
  WriteFile(folder_ + "a.htm", "page");
  // The table still lists a.htm and the file is there again; the empty folder path alone must
  // prevent the deletion.
  theApp.m_strTempFolder.Empty();
  theApp.DeleteExtractedFiles();
  EXPECT_EQ(ReadFile(folder_ + "a.htm"), "page");
}
