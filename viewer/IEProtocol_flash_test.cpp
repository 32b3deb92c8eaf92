/*
 * Tests the Flash rewrite from end to end with a real browser widget, a package written for the
 * test and the registered protocol. The fixture builds the package, registers the scheme and
 * records each completed document; a test then loads a page, calls RewriteFlashPage, and looks at
 * the held copy, the temp folder and the URL the browser ends on. GetDocumentSource is also tested
 * alone with a fake document. The protocol's state is global, so setup and teardown order matters,
 * and the held copy must be examined before the browser is given time to fetch it.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include <QWebEngineView>

#include "platform/browser/WebBrowser.h"
#include "platform/com/ComServ.h"
#include "platform/testsupport/testsupport.h"
#include "platform/vcl/EmbeddedWB.h"
#include "tools/lumivexpack.h"
#include "viewer/IEProtocol.h"

namespace fs = std::filesystem;

namespace {

// A document whose Save answers hr after writing source.
class FakeDocument final : public IDispatch, public IPersistStreamInit {
 public:
  FakeDocument(std::string source, HRESULT hr, bool persists = true)
      : source_(std::move(source)), hr_(hr), persists_(persists) {}
  HRESULT QueryInterface(REFIID riid, void** ppv) override {
    *ppv = com::FindInterface<IDispatch>(this, riid);
    // With persists false the interface is refused, which drives GetDocumentSource into its early
    // return before any Save.
    if (!*ppv && persists_) *ppv = com::FindInterface<IPersistStreamInit>(this, riid);
    return *ppv ? S_OK : E_NOINTERFACE;
  }
  // The counts are constants because the tests keep these objects on the stack; no Release may
  // ever delete one.
  ULONG AddRef() override { return 2; }
  ULONG Release() override { return 1; }
  HRESULT GetClassID(CLSID*) override { return E_NOTIMPL; }
  HRESULT IsDirty() override { return S_FALSE; }
  HRESULT Load(IStream*) override { return E_NOTIMPL; }
  HRESULT Save(IStream* s, BOOL clearDirty) override {
    clearDirty_ = clearDirty;
    // The bytes are written even when hr_ is a failure, so the failing case shows that a partly
    // filled stream is not copied into the lines.
    s->Write(source_.data(), ULONG(source_.size()), nullptr);
    return hr_;
  }
  HRESULT GetSizeMax(ULARGE_INTEGER*) override { return E_NOTIMPL; }
  HRESULT InitNew() override { return E_NOTIMPL; }

  BOOL clearDirty_ = FALSE;

 private:
  std::string source_;
  HRESULT hr_;
  bool persists_;
};

std::vector<std::string> LinesOf(const TStringList& list) {
  std::vector<std::string> lines;
  for (int i = 0; i < list.Count(); ++i) lines.push_back(list[i]);
  return lines;
}

// Gives the same empty string for an empty page and for no page, so tests that need the difference
// compare RewrittenPageData with nullptr.
std::string Held() {
  if (!RewrittenPageData) return "";
  return std::string(static_cast<const char*>(RewrittenPageData->Memory()), size_t(RewrittenPageData->Size()));
}

std::set<std::string> FilesIn(const std::string& dir) {
  std::set<std::string> names;
  for (const auto& e : fs::directory_iterator(dir)) names.insert(e.path().filename().string());
  return names;
}

const char kMovie[] = "FWS movie bytes";

class FlashRewrite : public testing::Test {
 protected:
  void SetUp() override {
    ComServer().Initialize();
    RegisterScheme();
    std::string dir = testsupport::TestDir();
    std::string program = testsupport::WriteFile(dir + "/program", "program file bytes");
    lumivexpack::Options options;
    options.publicationId = "pub";
    // Three movies share the file name intro.swf but differ in folder and bytes, so the content of
    // the written file tells which entry was extracted. The pages write "Intro.swf" with a capital
    // while the entries are in lower case, so finding them also depends on a lookup that ignores
    // case.
    lumivexpack::WritePackage(
        program,
        {
            {"intro.htm", "<html><body>\n<embed src=\"media/Intro.swf\" width=400>\n"
                          "<object><param name=\"movie\" value=\"media/Intro.swf\"></object>\n</body></html>"},
            {"media/intro.swf", kMovie},
            {"plain.htm", "<html><body><p>No movie here</p></body></html>"},
            {"pages/intro.htm", "<html><body>\n<embed src=\"media/Intro.swf\">\n</body></html>"},
            {"pages/media/intro.swf", "the movie below pages"},
            {"other/intro.swf", "another movie of the same name"},
            {"same.htm", "<html><body>\n<embed src=\"other/Intro.swf\">\n</body></html>"},
        },
        options, dir + "/packaged");
    // Must follow RegisterScheme, which points PackageFile at the running program.
    PackageFile = dir + "/packaged";
    temp = GetSpecialFolder("TEMP");
    ASSERT_FALSE(temp.empty());

    wb = std::make_unique<TEmbeddedWB>(nullptr);
    wb->Widget()->resize(640, 480);
    wb->Widget()->show();
    wb->OnDocumentComplete = [this](TObject*, IDispatch*, const AnsiString& url) {
      lastDocument = url;
      ++documents;
    };
  }
  // The browser goes first, since its handler writes to this fixture and its requests read the
  // protocol's globals. Unregistering comes before the finalizer because it still needs the
  // session.
  void TearDown() override {
    wb.reset();
    UnregisterScheme();
    FinalizeIEProtocol();
  }

  bool Load(const std::string& url) {
    // Without this, loading the same URL twice would count the earlier completion as the new one;
    // Show loads page.htm again and again.
    lastDocument.clear();
    wb->Navigate(url);
    return Completed(url);
  }
  // Waits for the document of url (the scheme as the browser reports it) to complete.
  bool Completed(const std::string& url) {
    // Only the scheme changes its letter case: "Lumivex:page.htm" is awaited as
    // "lumivex:page.htm". The 8 is the length of "Lumivex:", and a URL already in the reported
    // form passes unchanged.
    const std::string reported = url.starts_with("Lumivex:") ? "lumivex:" + url.substr(8) : url;
    return testsupport::WaitUntil([&] { return lastDocument == reported; });
  }
  // A page of the package with this body, shown in the browser.
  bool Show(const std::string& body) {
    std::string dir = testsupport::TestDir();
    lumivexpack::Options options;
    options.publicationId = "pub";
    lumivexpack::WritePackage(dir + "/program",
                              {{"page.htm", "<html><body>\n" + body + "\n</body></html>"},
                               {"media/intro.swf", kMovie},
                               {"img/a.png", testsupport::Png(4, 3, 0x00FF00)}},
                              options, dir + "/packaged2");
    // Start reads PackageFile at every request, so switching packages needs no new registration.
    PackageFile = dir + "/packaged2";
    return Load("Lumivex:page.htm");
  }
  std::string Source() {
    TStringList lines;
    GetDocumentSource(wb->Document().Get(), &lines);
    return lines.Text();
  }

  std::unique_ptr<TEmbeddedWB> wb;
  std::string temp;
  // Counts completed documents; a test that expects no navigation compares the count before and
  // after.
  int documents = 0;
  std::string lastDocument;
};

}  // namespace

// One list goes through the missing document, the missing interface and the failing Save in turn,
// and its old line must survive all three.
TEST(GetDocumentSource, FillsLinesOnlyFromASuccessfulSave) {
  TStringList lines;
  lines.SetText("kept\r\n");
  GetDocumentSource(nullptr, &lines);
  FakeDocument noInterface("a\r\nb", S_OK, false);
  GetDocumentSource(&noInterface, &lines);
  FakeDocument failing("a\r\nb", E_FAIL);
  GetDocumentSource(&failing, &lines);
  EXPECT_EQ(LinesOf(lines), std::vector<std::string>{"kept"});

  // CR LF, a lone CR and a lone LF each end a line, so this source gives four lines.
  FakeDocument good("one\r\ntwo\rthree\nfour", S_OK);
  GetDocumentSource(&good, &lines);
  EXPECT_EQ(LinesOf(lines), (std::vector<std::string>{"one", "two", "three", "four"}));
  EXPECT_EQ(good.clearDirty_, TRUE);
}

TEST_F(FlashRewrite, WorkedExample) {
  ASSERT_TRUE(Load("Lumivex:intro.htm"));
  lastDocument.clear();
  ASSERT_TRUE(RewriteFlashPage(wb.get()));
  EXPECT_EQ(RewriteTempDir, temp);
  EXPECT_EQ(RewrittenPageName, "intro.htm");
  // The file name is taken from the page with its capital, while the bytes come from the entry
  // media/intro.swf.
  EXPECT_EQ(testsupport::ReadFile(temp + "Intro.swf"), kMovie);
  EXPECT_FALSE(fs::exists(temp + "intro.htm"));  // the copy passed through it

  // Read before waiting for the browser, because Start releases the held page when it serves it.
  const std::string held = Held();
  EXPECT_EQ(held.find("media/Intro.swf"), std::string::npos) << held;
  EXPECT_NE(held.find("<embed src=\"" + temp + "Intro.swf\""), std::string::npos) << held;
  // The param line has no "src=", yet it is changed too: the reference is found once and then
  // replaced on each line that mentions ".swf".
  EXPECT_NE(held.find("value=\"" + temp + "Intro.swf\""), std::string::npos) << held;
  EXPECT_TRUE(held.ends_with("\r\n"));

  // The browser goes to the copy, which is served once.
  ASSERT_TRUE(Completed("lumivex:" + temp + "intro.htm"));
  EXPECT_EQ(wb->LocationURL(), "lumivex:" + temp + "intro.htm");
  EXPECT_EQ(RewrittenPageData, nullptr);
  EXPECT_NE(Source().find("src=\"" + temp + "Intro.swf\""), std::string::npos);
  ASSERT_TRUE(Load("Lumivex:" + temp + "intro.htm"));
  EXPECT_NE(Source().find("src=\"media/Intro.swf\""), std::string::npos);  // from the package again
}

TEST_F(FlashRewrite, PagesWithoutAMovieReferenceStayAsTheyAre) {
  // The refusals come from different places. The first page has no ".swf" at all. In the second,
  // the first ".swf" ends at column 29 while the text behind "src=" starts at 42, so the reference
  // is empty. In the third, no line holds both marks.
  struct Case {
    const char* what;
    std::string body;
  } cases[] = {
      {"no movie", "<p>Nothing to play</p>"},
      {".swf before src=", "<object data=\"media/intro.swf\"><embed src=\"media/intro.swf\"></object>"},
      {".swf without src=", "<a href=\"media/intro.swf\">the movie</a>"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_TRUE(Show(c.body));
    const auto before = FilesIn(temp);
    const int shown = documents;
    // Emptied so that the check below proves this call set the name; the rewrite sets it before it
    // decides whether there is a movie.
    RewrittenPageName.clear();
    EXPECT_FALSE(RewriteFlashPage(wb.get()));
    EXPECT_EQ(RewrittenPageName, "page.htm");
    EXPECT_EQ(RewriteTempDir, temp);
    EXPECT_EQ(RewrittenPageData, nullptr);
    EXPECT_EQ(FilesIn(temp), before);
    // The condition is never true, so this waits the full time and gives an unwanted navigation
    // the chance to show itself.
    testsupport::WaitUntil([] { return false; }, 300);
    EXPECT_EQ(documents, shown);
    EXPECT_EQ(wb->LocationURL(), "lumivex:page.htm");
  }
}

// Comments keep their text as written in the document's source, so they carry marks in
// capitals and quotes of every kind.
TEST_F(FlashRewrite, TheReferenceIsTakenAndReplacedAsWritten) {
  // The search ignores letter case but the replacement does not, so in the first case the
  // lower-case reference on the second line stays. Only double quotes are removed: src='a.swf'
  // gives the reference 'a.swf with its leading quote, which becomes part of the file name. Movies
  // the package lacks are expected as empty files.
  struct Case {
    const char* what;
    std::string body;
    std::string movieFile, movieBytes;
    std::vector<std::string> inCopy, notInCopy;
  } cases[] = {
      {"capitals", "<!-- <EMBED SRC=\"Media/Intro.SWF\"> -->\n<!-- src=\"media/intro.swf\" -->", "Intro.SWF", kMovie,
       {"SRC=\"" + temp + "Intro.SWF\"", "src=\"media/intro.swf\""}, {"Media/Intro.SWF"}},
      {"single quotes", "<!-- <embed src='a.swf'> -->", "'a.swf", "", {"src=" + temp + "'a.swf'"}, {}},
      {"several movies", "<embed src=\"media/intro.swf\">\n<embed src=\"media/second.swf\">", "intro.swf", kMovie,
       {"src=\"" + temp + "intro.swf\"", "src=\"media/second.swf\""}, {}},
      {"web address", "<!-- src=\"http://www.example.com/flash/Movie.swf\" -->", "Movie.swf", "",
       {"src=\"" + temp + "Movie.swf\""}, {"example.com"}},
      {"folders above", "<!-- src=\"../../up/Away.swf\" -->", "Away.swf", "", {"src=\"" + temp + "Away.swf\""}, {}},
      {"drive and backslashes", "<!-- src=\"c:..\\..\\Away.swf\" -->", "Away.swf", "",
       {"src=\"" + temp + "Away.swf\""}, {}},
  };
  // temp ends with a slash, so the first parent_path only drops that: "/x/y/" gives "/x/y", then
  // "/x". Watching this folder shows that a reference with ".." does not write above the temp
  // folder.
  const std::string parent = fs::path(temp).parent_path().parent_path().string();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_TRUE(Show(c.body));
    const auto before = FilesIn(temp), beforeParent = FilesIn(parent);
    lastDocument.clear();
    ASSERT_TRUE(RewriteFlashPage(wb.get()));
    const std::string held = Held();
    for (const std::string& s : c.inCopy) EXPECT_NE(held.find(s), std::string::npos) << s << "\n" << held;
    for (const std::string& s : c.notInCopy) EXPECT_EQ(held.find(s), std::string::npos) << s << "\n" << held;
    // What remains is exactly what the rewrite added; a copy of the page left behind would show up
    // here as a second name.
    auto added = FilesIn(temp);
    for (const std::string& name : before) added.erase(name);
    EXPECT_EQ(added, std::set<std::string>{c.movieFile});
    EXPECT_EQ(FilesIn(parent), beforeParent);
    EXPECT_EQ(testsupport::ReadFile(temp + c.movieFile), c.movieBytes);
    ASSERT_TRUE(Completed("lumivex:" + temp + "page.htm"));
    // Two cases in a row write Away.swf; if the first stayed, it would be in the next case's
    // listing and nothing would count as added.
    fs::remove(temp + c.movieFile);
  }
}

// The copy is the page as it was loaded, in its own encoding, with only the reference
// replaced: neither re-encoded nor holding what the page's script has added to it.
TEST_F(FlashRewrite, TheCopyIsThePageAsLoaded) {
  const std::string embed = "<embed src=\"media/intro.swf\">";
  struct Case {
    const char* what;
    std::string body;
  } cases[] = {
      {"Latin-1 without a charset", "<p>Caf\xE9 cr\xE8me</p>\n" + embed},
      {"Latin-1 with its charset", "<meta charset=\"iso-8859-1\">\n<p>\xC0 la cr\xE8me</p>\n" + embed},
      {"changed by its script",
       embed + "\n<script>document.body.appendChild(document.createElement('p')).id = 'by' + 'script';</script>"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_TRUE(Show(c.body));
    lastDocument.clear();
    ASSERT_TRUE(RewriteFlashPage(wb.get()));
    // The expected text is built from the bytes put into the package, so a re-encoded letter or an
    // element added by the script makes the comparison fail.
    std::string copy;  // every line followed by CR LF
    for (char ch : "<html><body>\n" + c.body + "\n</body></html>\n") copy += ch == '\n' ? "\r\n" : std::string(1, ch);
    // 15 is the length of "media/intro.swf", which occurs once in each body.
    copy.replace(copy.find("media/intro.swf"), 15, temp + "intro.swf");
    EXPECT_EQ(Held(), copy);
    ASSERT_TRUE(Completed("lumivex:" + temp + "page.htm"));
  }
}

TEST_F(FlashRewrite, MoviesAreLookedUpBelowThePackageRootAndReplaceEachOther) {
  // The page lies in pages/, where a relative link would mean pages/media/intro.swf. The rewrite
  // passes the reference to ExtractFile as written, so it is looked up from the package root, and
  // the page name keeps only its last part.
  ASSERT_TRUE(Load("Lumivex:pages/intro.htm"));
  lastDocument.clear();
  ASSERT_TRUE(RewriteFlashPage(wb.get()));
  EXPECT_EQ(RewrittenPageName, "intro.htm");
  EXPECT_EQ(testsupport::ReadFile(temp + "Intro.swf"), kMovie);  // media/intro.swf, not pages/media/
  ASSERT_TRUE(Completed("lumivex:" + temp + "intro.htm"));

  // Another folder but the same file name, so the second movie overwrites the first in the temp
  // folder.
  ASSERT_TRUE(Load("Lumivex:same.htm"));
  ASSERT_TRUE(RewriteFlashPage(wb.get()));
  EXPECT_EQ(testsupport::ReadFile(temp + "Intro.swf"), "another movie of the same name");
}

// A user's files named like the page's copy and the movie, in the folder the program works in.
TEST_F(FlashRewrite, WithoutATempFolderThePageStaysAndNothingIsWritten) {
  ASSERT_TRUE(Load("Lumivex:intro.htm"));
  const std::string cwd = testsupport::TestDir() + "/work";
  // With an empty temp folder, the names of the copy and the movie would be relative and hit
  // exactly these two files: both overwritten, and the page then deleted.
  testsupport::WriteFile(cwd + "/intro.htm", "the user's page");
  testsupport::WriteFile(cwd + "/Intro.swf", "the user's movie");
  const auto before = testsupport::FolderContents(cwd);
  const int shown = documents;
  {
    testsupport::NoTempFolder none(cwd);
    EXPECT_FALSE(RewriteFlashPage(wb.get()));
  }
  // Both globals are assigned before the refusal, so the page name is set although nothing was
  // rewritten.
  EXPECT_EQ(RewriteTempDir, "");
  EXPECT_EQ(RewrittenPageName, "intro.htm");
  EXPECT_EQ(RewrittenPageData, nullptr);
  EXPECT_EQ(testsupport::FolderContents(cwd), before);
  testsupport::WaitUntil([] { return false; }, 300);
  EXPECT_EQ(documents, shown);
}

TEST_F(FlashRewrite, AFileThatCannotBeWrittenEndsTheRewriteWithItsError) {
  ASSERT_TRUE(Load("Lumivex:intro.htm"));
  // The copy is saved before the movie is written and before the navigation starts, so a failure
  // here must leave no held page, no movie and no new document.
  fs::create_directory(temp + "intro.htm");  // the copy's file cannot be created
  const int shown = documents;
  try {
    RewriteFlashPage(wb.get());
    ADD_FAILURE() << "nothing raised";
  } catch (const EFCreateError& e) {
    EXPECT_EQ(e.Message(), "Cannot create file " + temp + "intro.htm");
  }
  EXPECT_EQ(RewrittenPageName, "intro.htm");
  EXPECT_EQ(RewrittenPageData, nullptr);
  EXPECT_FALSE(fs::exists(temp + "Intro.swf"));
  testsupport::WaitUntil([] { return false; }, 300);
  EXPECT_EQ(documents, shown);
}

// TEMP folders whose names hold what URLs give a meaning to: the copy still comes from
// memory under the URL that the rewrite asked for, before-navigate and LocationURL give that
// URL back as asked, and the copy's pictures load from the package.
TEST_F(FlashRewrite, TempFoldersWithOddNamesKeepTheCopyReachable) {
  std::vector<std::string> asked;
  wb->OnBeforeNavigate2 = [&](TObject*, IDispatch* pDisp, const AnsiString& url, bool&) {
    // Only navigations of the browser itself are recorded, not those of frames inside the page.
    if (pDisp == wb->ControlInterface()) asked.push_back(url);
  };
  auto* page = static_cast<browser::WebBrowser*>(wb->Widget())->View()->page();
  // As URL text, "#" would start a fragment, "?" a query, and "%41" would decode to "A", so a
  // folder name treated that way would no longer match RewriteTempDir in Start.
  for (const char* name : {"my dir", "a#b", "a?b", "100%", "a%41b", "a #?%25 b"}) {
    SCOPED_TRACE(name);
    const std::string base = testsupport::TestDir() + "/" + name;
    fs::create_directories(base);
    setenv("TMPDIR", base.c_str(), 1);
    temp = GetSpecialFolder("TEMP");
    ASSERT_EQ(temp.rfind(base + "/", 0), 0u) << temp;
    ASSERT_TRUE(Show("<embed src=\"media/Intro.swf\">\n<img id=i src=\"img/a.png\">"));
    // Cleared after Show, whose own navigation is recorded as well; the list must then hold the
    // rewrite's single request.
    asked.clear();
    lastDocument.clear();
    ASSERT_TRUE(RewriteFlashPage(wb.get()));
    const std::string copy = "lumivex:" + temp + "page.htm";
    ASSERT_TRUE(Completed(copy));
    EXPECT_EQ(RewrittenPageData, nullptr);  // served
    EXPECT_EQ(wb->LocationURL(), copy);
    EXPECT_EQ(asked, std::vector<std::string>{copy});
    EXPECT_NE(Source().find("src=\"" + temp + "Intro.swf\""), std::string::npos);
    // The picture made by Show is 4 pixels wide, and naturalWidth stays 0 until an image has
    // loaded. Its link resolves below the temp folder, so a width of 4 shows that Start cut the
    // folder off and found img/a.png in the package.
    EXPECT_TRUE(testsupport::WaitUntil(
        [&] { return testsupport::PageScript(page, "document.getElementById('i').naturalWidth") == "4"; }));
  }
}
