/*
 * Tests the handler that serves pages of an appended package under the Lumivex scheme, first by
 * calling the protocol object directly, then through a real browser. A test package is built on
 * disk and PackageFile is pointed at it; a fetch creates an object from ProtocolFactory, starts it
 * with a URL and reads until the end, while a sink logs what is reported. The handler's settings
 * are process-wide variables, so the fixture registers the scheme before each test, and
 * unregisters it and empties that state afterwards. The browser tests add a page view on top of
 * the same fixture and count completed documents to know when a page is there.
 */
#include <gtest/gtest.h>

#include <QBuffer>
#include <QImage>
#include <QVariant>
#include <QWebEnginePage>
#include <QWebEngineView>

#include <filesystem>
#include <fstream>
#include <string>

#include "platform/browser/WebBrowser.h"
#include "platform/com/ComServ.h"
#include "platform/testsupport/testsupport.h"
#include "platform/win/codepage.h"
#include "platform/win/temppath.h"
#include "tools/lumivexpack.h"
#include "viewer/IEProtocol.h"

namespace {

std::string Png(int w, int h) { return testsupport::Png(w, h, 0x0000FF); }

// A copy of a program file with a package appended.
std::string MakePackage(const std::vector<lumivexpack::Entry>& files, const std::string& name = "viewer.exe") {
  // The literal is in two parts because E is a hex digit: written as one, the escape would swallow
  // it.
  std::string program = testsupport::WriteFile(testsupport::TestDir() + "/program", "\x7f" "ELF stand-in program");
  std::string out = testsupport::TestDir() + "/" + name;
  lumivexpack::Options options;
  options.publicationId = "pub";
  lumivexpack::WritePackage(program, files, options, out);
  return out;
}

// The same package with its trailer pointing the list outside the file.
std::string Damage(const std::string& package) {
  std::string bytes = testsupport::ReadFile(package);
  const std::int32_t offset = 0x7FFFFF00;
  // The field begins 520 bytes before the end, so the package must be at least that long.
  // 0x7FFFFF00 is still positive as a signed 32-bit number, which makes it an offset far past the
  // end and not a negative one.
  std::memcpy(&bytes[bytes.size() - 520], &offset, 4);
  // Goes to a file of its own, so the good package stays usable; a browser test switches back to
  // it.
  return testsupport::WriteFile(package + ".damaged", bytes);
}

// Keeps one line per report in order, so a test can compare the whole exchange as text, such as
// "data 13 10 10" and then "result ok".
class Sink final : public com::Unowned<IInternetProtocolSink> {
 public:
  HRESULT Switch(PROTOCOLDATA*) override { return S_OK; }
  HRESULT ReportProgress(ULONG, LPCWSTR) override { return S_OK; }
  HRESULT ReportData(DWORD flags, ULONG progress, ULONG max) override {
    log += "data " + std::to_string(flags) + " " + std::to_string(progress) + " " + std::to_string(max) + "\n";
    return S_OK;
  }
  HRESULT ReportResult(HRESULT hr, DWORD, LPCWSTR) override {
    // Only S_OK itself counts as ok; another success code such as S_FALSE would be logged as
    // failed.
    log += hr == S_OK ? "result ok\n" : "result failed\n";
    return S_OK;
  }
  std::string log;
};

class ProtocolTest : public testing::Test {
 protected:
  void SetUp() override {
    ComServer().Initialize();
    RegisterScheme();
    // Must come after RegisterScheme, which sets PackageFile to the running program. The name
    // intro.htm exists both at the top and under pages, with different contents, so a test can
    // tell which one was served.
    PackageFile = MakePackage({
        {"pages/intro.htm", "<html><body><p id=t>Intro text</p><img id=i src='img/a.png'>"
                            "<a id=up href='../other.htm'>up</a></body></html>"},
        {"pages/img/a.png", Png(5, 4)},
        {"other.htm", "<html><body>Other page</body></html>"},
        {"intro.htm", "from the package"},
        {"pics/a.gif", "GIF89a"},
        {"my%20page.htm", "escaped name"},
        {"ten.txt", "0123456789"},
    });
  }
  // Some tests have already unregistered the scheme or emptied the state themselves, so both calls
  // must bear being repeated.
  void TearDown() override {
    UnregisterScheme();
    FinalizeIEProtocol();
  }

  // Starts a new protocol object for url and reads it all, as the browser does.
  std::string Fetch(const std::u16string& url, std::string* log = nullptr) {
    ComPtr<IInternetProtocol> p;
    EXPECT_EQ(ProtocolFactory->CreateInstance(nullptr, IID_IInternetProtocol, p.OutVoid()), S_OK);
    Sink sink;
    // Start answers S_OK even for a damaged package or a missing name; a failure shows only in the
    // sink's log.
    EXPECT_EQ(p->Start(url.c_str(), &sink, nullptr, 0, 0), S_OK);
    std::string out;
    char buf[256];
    ULONG n = 0;
    // E_PENDING merely lets the loop begin, and S_FALSE is the only way out. The last bytes come
    // together with S_FALSE, so each piece is appended before the result is tested: ten bytes read
    // four at a time arrive as 4, 4 and 2.
    for (HRESULT hr = E_PENDING; hr != S_FALSE;) {
      hr = p->Read(buf, sizeof buf, &n);
      out.append(buf, n);
    }
    if (log) *log = sink.log;
    return out;
  }
};

TEST_F(ProtocolTest, RegistersTheNamespaceForTheProcess) {
  TComObjectFactory* f = ComServer().FindFactory(ProtocolClassId);
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(f->ClassName(), "LumivexIE");
  EXPECT_EQ(f->Description(), "");
  EXPECT_EQ(f->Instancing(), ciMultiInstance);
  EXPECT_EQ(f->ThreadingModel(), tmApartment);
  EXPECT_EQ(ProtocolFactory.Get(), static_cast<IClassFactory*>(f));
  EXPECT_EQ(com::FindNameSpace(u"lumivex").Get(), ProtocolFactory.Get());

  RegisterScheme();  // the program file, as the running program's
  EXPECT_EQ(PackageFile, std::filesystem::read_symlink("/proc/self/exe").string());
  EXPECT_EQ(UnregisterScheme(), S_OK);
  // SetUp and this test each registered the scheme; after two calls no entry may be left. Only the
  // first call's result is checked.
  UnregisterScheme();
  EXPECT_FALSE(com::FindNameSpace(u"Lumivex"));
}

TEST_F(ProtocolTest, NamesAfterTheFirstColon) {
  struct Case {
    std::u16string url;
    std::string tempDir;
    std::string answer;
  } cases[] = {
      {u"Lumivex:pages/intro.htm", "", "<html><body><p id=t>"},
      {u"Lumivex:Pages\\Intro.htm", "", "<html><body><p id=t>"},
      {u"pages/intro.htm", "", "<html><body><p id=t>"},
      {u"Lumivex:c:\\temp\\pics/a.gif", "", ""},  // only the first ":" ends the scheme
      {u"Lumivex:c:\\temp\\pics/a.gif", "c:\\temp\\", "GIF89a"},
      {u"Lumivex:x/c:\\temp\\pics/a.gif", "c:\\temp\\", "GIF89a"},
      {u"Lumivex:C:\\TEMP\\pics/a.gif", "c:\\temp\\", ""},  // the folder is cut only as written
      {u"Lumivex:my%20page.htm", "", "escaped name"},
      {u"Lumivex:my page.htm", "", ""},
      {u"Lumivex:missing.htm", "", ""},
  };
  for (const Case& c : cases) {
    RewriteTempDir = c.tempDir;
    std::string log;
    std::string got = Fetch(c.url, &log);
    // Every string starts with the empty string, so the prefix check would pass for any data here;
    // an empty answer needs an exact comparison.
    if (c.answer.empty())
      EXPECT_EQ(got, "") << win::WideToAnsi(c.url);
    else
      EXPECT_TRUE(got.starts_with(c.answer)) << win::WideToAnsi(c.url) << ": " << got;
    // A name that is not in the package is no failure: it gives an empty response with result ok.
    EXPECT_NE(log.find("result ok"), std::string::npos);
  }
}

TEST_F(ProtocolTest, HeldPageIsServedOnce) {
  RewriteTempDir = "c:\\temp\\";
  RewrittenPageName = "intro.htm";
  EXPECT_EQ(Fetch(u"Lumivex:intro.htm"), "from the package");  // nothing held yet

  // The folder is cut from the URL below, leaving intro.htm, which equals RewrittenPageName.
  // Serving the page gives up the stream, so the second fetch of the same URL falls back to the
  // package's own intro.htm.
  RewrittenPageData = std::make_unique<TMemoryStream>();
  RewrittenPageData->Write("rewritten", 9);
  EXPECT_EQ(Fetch(u"Lumivex:c:\\temp\\intro.htm"), "rewritten");
  EXPECT_EQ(RewrittenPageData, nullptr);
  EXPECT_EQ(Fetch(u"Lumivex:c:\\temp\\intro.htm"), "from the package");
}

TEST_F(ProtocolTest, ReadHandsOutPiecesUntilTheEnd) {
  ComPtr<IInternetProtocol> p;
  ASSERT_EQ(ProtocolFactory->CreateInstance(nullptr, IID_IInternetProtocol, p.OutVoid()), S_OK);
  Sink sink;
  ASSERT_EQ(p->Start(u"Lumivex:ten.txt", &sink, nullptr, 0, 0), S_OK);
  // Start has reported everything, all 10 of 10 bytes, before the first Read.
  EXPECT_EQ(sink.log, "data 13 10 10\nresult ok\n");

  struct Step {
    ULONG count;
    HRESULT hr;
    std::string bytes;
  } steps[] = {{4, E_PENDING, "0123"}, {4, E_PENDING, "4567"}, {2, S_FALSE, "89"}, {0, S_FALSE, ""}};
  bool first = true;
  for (const Step& s : steps) {
    char buf[4] = {};
    // Preset to a count no step expects, so a Read that leaves it unwritten is noticed, above all
    // in the last step, where 0 is due.
    ULONG n = 99;
    EXPECT_EQ(p->Read(buf, 4, &n), s.hr);
    EXPECT_EQ(n, s.count);
    EXPECT_EQ(std::string(buf, n), s.bytes);
    if (first) {  // a Seek moves nothing
      ULARGE_INTEGER pos{77};
      // Four bytes are already read: a Seek that worked would make the next piece "0123" again
      // instead of "4567". The preset 77 shows that the position is not written either.
      EXPECT_EQ(p->Seek(LARGE_INTEGER{0}, STREAM_SEEK_SET, &pos), S_OK);
      EXPECT_EQ(pos.QuadPart, 77u);
      first = false;
    }
  }
  // The same object is started again below, so neither Abort nor Terminate may make it unusable.
  for (HRESULT hr : {p->Continue(nullptr), p->Abort(E_FAIL, 0), p->Terminate(0), p->Suspend(), p->Resume(),
                     p->LockRequest(0), p->UnlockRequest()})
    EXPECT_EQ(hr, S_OK);

  // An empty response ends at the first Read.
  ASSERT_EQ(p->Start(u"Lumivex:missing.htm", &sink, nullptr, 0, 0), S_OK);
  char buf[4];
  ULONG n = 99;
  EXPECT_EQ(p->Read(buf, 4, &n), S_FALSE);
  EXPECT_EQ(n, 0u);
}

TEST_F(ProtocolTest, DamagedPackageIsReportedNotThrown) {
  PackageFile = Damage(PackageFile);
  std::string log;
  EXPECT_EQ(Fetch(u"Lumivex:pages/intro.htm", &log), "");
  // The whole log is compared: a failed response must not announce any data before its result.
  EXPECT_EQ(log, "result failed\n");
}

TEST_F(ProtocolTest, UnitEndEmptiesTheState) {
  RewriteTempDir = "c:\\temp\\";
  RewrittenPageName = "a.htm";
  RewrittenPageData = std::make_unique<TMemoryStream>();
  TComObjectFactory* f = ComServer().FindFactory(ProtocolClassId);
  // ProtocolFactory holds one of these references. Its release must lower the count by exactly one
  // and leave the factory alive, since f is still asked afterwards.
  ULONG held = f->RefCount();
  FinalizeIEProtocol();
  EXPECT_EQ(PackageFile, "");
  EXPECT_EQ(RewriteTempDir, "");
  EXPECT_EQ(RewrittenPageName, "");
  EXPECT_EQ(RewrittenPageData, nullptr);
  EXPECT_FALSE(InternetSession);
  EXPECT_FALSE(ProtocolFactory);
  EXPECT_EQ(f->RefCount(), held - 1);
}

TEST(SpecialFolder, TempIsTheUsersTempFolder) {
  char path[MAX_PATH + 1];
  DWORD n = GetTempPathA(sizeof path, path);
  ASSERT_GT(n, 0u);
  AnsiString temp = GetSpecialFolder("TEMP");
  EXPECT_EQ(temp, std::string(path, n));
  EXPECT_EQ(temp.back(), '/');
  EXPECT_TRUE(std::filesystem::is_directory(temp));
}

// The package through a real browser, as the viewer registers the scheme.
class ProtocolBrowserTest : public ProtocolTest {
 protected:
  void SetUp() override {
    ProtocolTest::SetUp();
    // Created once the scheme is registered and PackageFile is set, and destroyed in TearDown
    // before either is undone, so no page is open while the handler's state is emptied.
    browser_ = std::make_unique<browser::WebBrowser>();
    browser_->resize(640, 480);
    browser_->show();
    browser_->OnDocumentComplete = [this](IDispatch*, const std::string&) { ++documents_; };
  }
  void TearDown() override {
    browser_.reset();
    ProtocolTest::TearDown();
  }
  bool Load(const std::string& url) {
    // The count is taken before navigating, so a document that completes at once is not missed. An
    // empty page and the error page complete too, so true does not mean that the name was found.
    int before = documents_;
    browser_->Navigate(url);
    return testsupport::WaitUntil([&] { return documents_ > before; });
  }
  std::string Js(const std::string& script) { return testsupport::PageScript(browser_->View()->page(), script); }

  std::unique_ptr<browser::WebBrowser> browser_;
  int documents_ = 0;
};

TEST_F(ProtocolBrowserTest, ShowsPackagePagesWithTheirPicturesAndLinks) {
  ASSERT_TRUE(Load("Lumivex:pages/intro.htm"));
  EXPECT_EQ(Js("document.getElementById('t').textContent"), "Intro text");
  // The picture loads separately from the page, hence the wait; 5 is the width given to Png for
  // pages/img/a.png, which the page names relative to its own folder.
  ASSERT_TRUE(testsupport::WaitUntil([&] { return Js("document.getElementById('i').naturalWidth") == "5"; }));

  int before = documents_;
  Js("document.getElementById('up').click()");
  ASSERT_TRUE(testsupport::WaitUntil([&] { return documents_ > before; }));
  EXPECT_EQ(browser_->LocationURL(), "lumivex:other.htm");
  EXPECT_EQ(Js("document.body.innerText"), "Other page");
  // Each protocol object made for the pages and the picture must have been released by now.
  EXPECT_EQ(ComServer().ObjectCount(), 0);
}

TEST_F(ProtocolBrowserTest, MissingNameShowsAnEmptyDocument) {
  ASSERT_TRUE(Load("Lumivex:nothing/here.htm"));
  EXPECT_EQ(Js("document.body ? document.body.innerHTML : ''"), "");
  EXPECT_EQ(browser_->LocationURL(), "lumivex:nothing/here.htm");
}

TEST_F(ProtocolBrowserTest, DamagedPackageShowsTheErrorPageAndGoesOn) {
  const std::string good = PackageFile;
  PackageFile = Damage(good);
  ASSERT_TRUE(Load("Lumivex:pages/intro.htm"));
  EXPECT_EQ(Js("document.body.innerText.length > 0 && document.body.innerText.indexOf('Intro text') < 0"), "true");
  // PackageFile is consulted again for later requests, so the change takes effect without
  // registering the scheme anew.
  PackageFile = good;
  ASSERT_TRUE(Load("Lumivex:other.htm"));
  EXPECT_EQ(Js("document.body.innerText"), "Other page");
}

// A publication in the code page: its undeclared pages read right, and a link to a page with
// an accented name and an anchor reaches that page of the package, without the anchor.
TEST_F(ProtocolBrowserTest, AccentedNamesAndAnchorsReachThePackage) {
  PackageFile = MakePackage({
      {"index.htm", "<html><body><p id=t>Caf\xC3\xA9</p><a id=l href='caf\xC3\xA9.htm#notes'>on</a></body></html>"},
      {"caf\xC3\xA9.htm", "<html><body><div style='height:4000px'>accented name</div><p id=notes>notes</p>"
                          "<div style='height:4000px'></div></body></html>"},
  });
  ASSERT_TRUE(Load("Lumivex:index.htm"));
  EXPECT_EQ(Js("document.getElementById('t').textContent"), "Caf\xC3\xA9");
  int before = documents_;
  Js("document.getElementById('l').click()");
  ASSERT_TRUE(testsupport::WaitUntil([&] { return documents_ > before; }));
  EXPECT_EQ(browser_->LocationURL(), "lumivex:caf\xC3\xA9.htm#notes");
  // The anchor lies below a block 4000 pixels high in a window of 480, so a scroll position above
  // 0 shows that the browser went to it. Scrolling may follow the document's completion, hence the
  // wait.
  EXPECT_TRUE(testsupport::WaitUntil([&] { return Js("!!document.getElementById('notes') && window.scrollY > 0") == "true"; }));
}

}  // namespace
