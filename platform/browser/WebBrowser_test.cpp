/*
 * Drives a real control against a protocol served from memory and checks what the page shows,
 * which events come in which order, and which URLs the protocol is started with. The fixture
 * registers the protocol's factory for the Sample namespace and makes a control whose handlers log
 * to events_ and count documents_; Load and Click wait for that count to rise. The protocol object
 * finds its body in Files() and notes its URL in Started(). Both are shared by the whole program,
 * so SetUp resets them, and a test that judges a single step clears the logs just before it. A
 * derived fixture adds a recorder program that stands as the desktop's handler of web addresses.
 */
#include <gtest/gtest.h>

#include <QBuffer>
#include <QTimer>
#include <QWebEngineLoadingInfo>
#include <QApplication>
#include <QImage>
#include <QMouseEvent>
#include <QTcpServer>
#include <QTcpSocket>
#include <QUrl>
#include <QVariant>
#include <QWebEnginePage>
#include <QWebEngineView>

#include <sys/stat.h>

#include <algorithm>
#include <fstream>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/browser/WebBrowser.h"
#include "platform/browser/engine.h"
#include "platform/browser/protocolhandler.h"
#include "platform/com/ComServ.h"
#include "platform/com/urlmon.h"
#include "platform/testsupport/testsupport.h"
#include "platform/win/codepage.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPrintDialog>
#include <QEventLoop>
#include <QPrinter>
#include <QTimer>
#include <QPushButton>
#include <QRadioButton>
#include <filesystem>
#include <locale.h>

#include "platform/browser/FindDialog.h"

namespace {

// The namespaces of this test program, declared before the engine starts.
const bool declared = (browser::DeclareNamespace("Sample"), browser::DeclareNamespace("Unserved"), true);

// What the protocol serves, by the name after the first ":" of the URL it is started with.
std::map<std::string, std::string>& Files() {
  static std::map<std::string, std::string> files;
  return files;
}
// The URLs in the order in which protocol objects were started. The log lives outside the objects
// because an object is released after its request, before a test looks.
std::vector<std::u16string>& Started() {
  static std::vector<std::u16string> urls;
  return urls;
}

// Answers a request wholly inside Start: it copies the body out of Files(), announces it as fully
// available and reports the result before returning. Read then drains that copy, so changing
// Files() afterwards does not touch a request under way.
class TSampleProtocol : public TComObjectOf<IInternetProtocol> {
 public:
  HRESULT Start(LPCWSTR szUrl, IInternetProtocolSink* sink, IInternetBindInfo*, DWORD, HANDLE_PTR) override {
    std::u16string url(szUrl);
    Started().push_back(url);
    // Cuts at the first colon only, so "sample:c:\temp\x.htm" gives "c:\temp\x.htm" with its drive
    // colon kept. Without a colon, npos + 1 wraps to 0 and the whole text is the name.
    std::string name = win::WideToAnsi(url.substr(url.find(u':') + 1));
    if (name == "broken.htm") {
      // The failure goes through the sink while Start itself answers S_OK: the request is one that
      // began and then failed, not one that could not begin.
      sink->ReportResult(INET_E_DOWNLOAD_FAILURE, 0, nullptr);
      return S_OK;
    }
    auto it = Files().find(name);
    // A name missing from the map is served as an empty body with success. Several tests load
    // names they never add and rely on this, since the empty page still completes.
    data_ = it == Files().end() ? std::string() : it->second;
    sink->ReportData(BSCF_FIRSTDATANOTIFICATION | BSCF_LASTDATANOTIFICATION | BSCF_DATAFULLYAVAILABLE,
                     ULONG(data_.size()), ULONG(data_.size()));
    sink->ReportResult(S_OK, 0, nullptr);
    return S_OK;
  }
  HRESULT Continue(PROTOCOLDATA*) override { return S_OK; }
  HRESULT Abort(HRESULT, DWORD) override { return S_OK; }
  HRESULT Terminate(DWORD) override { return S_OK; }
  HRESULT Suspend() override { return S_OK; }
  HRESULT Resume() override { return S_OK; }
  HRESULT Read(void* pv, ULONG cb, ULONG* pcbRead) override {
    // Small pieces, so the reader has to come back.
    ULONG n = std::min<ULONG>({cb, 7, ULONG(data_.size() - pos_)});
    std::memcpy(pv, data_.data() + pos_, n);
    pos_ += n;
    *pcbRead = n;
    // More to come is E_PENDING even though bytes were just delivered, so the reader has to go by
    // pcbRead and not by the result alone. With a large buffer, a body of 10 bytes comes as 7 with
    // E_PENDING and then 3 with S_FALSE; an empty body gives 0 with S_FALSE at once.
    return pos_ == data_.size() ? S_FALSE : E_PENDING;
  }
  HRESULT Seek(LARGE_INTEGER, DWORD, ULARGE_INTEGER*) override { return S_OK; }
  HRESULT LockRequest(DWORD) override { return S_OK; }
  HRESULT UnlockRequest() override { return S_OK; }

 private:
  std::string data_;
  // Bytes already handed out. It stays at or below data_.size(), because Read limits its piece to
  // what is left; the subtraction there depends on it.
  size_t pos_ = 0;
};

// Given both to the factory and to the namespace registration, which have to agree on the class.
const GUID kSampleClass{0x5A3B1C2D, 0x1234, 0x4321, {1, 1, 2, 3, 5, 8, 13, 21}};

// The tests judge a picture by its width, its content type or its byte count, so one colour serves
// for them all.
std::string Png(int w, int h) { return testsupport::Png(w, h, 0xFF0000); }

// What a page's own script reads, as "status content-type length": with fetch() and with
// XMLHttpRequest.
const char kReaders[] = R"(<script>
function get(url, init) {
  return fetch(url, init).then(function(r) {
    return r.arrayBuffer().then(function(b) {
      return r.status + ' ' + r.headers.get('content-type') + ' ' + b.byteLength;
    });
  });
}
function xhr(url) {
  return new Promise(function(ok, fail) {
    var x = new XMLHttpRequest();
    x.open('GET', url);
    x.responseType = 'arraybuffer';
    x.onload = function() { ok(x.status + ' ' + x.getResponseHeader('content-type') + ' ' + x.response.byteLength); };
    x.onerror = function() { fail('no answer'); };
    x.send();
  });
}
</script>)";

// One raised event as the handlers saw it. The top member tells whether pDisp was the control's
// own identity, which is how a frame's event is told from one of the top-level document.
struct Event {
  std::string kind;
  bool top;
  std::string url;
};

class WebBrowserTest : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(declared);
    // Made once and kept for the life of the program, while SetUp runs again for each test. Only
    // the namespace registration is renewed, and TearDown takes it back.
    static auto* factory = new TComObjectFactory(ComServer(), ComClassOf<TSampleProtocol>, kSampleClass,
                                                 "SampleProtocol", "", ciMultiInstance, tmApartment);
    ComServer().Initialize();
    CoInternetGetSession(0, session_.Out(), 0);
    session_->RegisterNameSpace(factory, kSampleClass, u"Sample", 0, nullptr, 0);
    factory_ = factory;
    // Assigning the whole map also drops the files that an earlier test added or replaced.
    Files() = {
        {"pages/intro.htm",
         "<html><body><p id=t>Intro text</p><img id=i src='img/a.png'>"
         "<a id=up href='../other.htm'>up</a></body></html>"},
        {"pages/img/a.png", Png(3, 2)},
        {"other.htm", "<html><body>Other page</body></html>"},
        {"framed.htm", "<html><body><iframe src='inner.htm'></iframe></body></html>"},
        {"inner.htm", "<html><body>inner</body></html>"},
        {"absolute.htm", "<html><body><a id=abs href='Sample:pages/intro.htm'>abs</a></body></html>"},
        {"words.htm", "<html><body><p>Alpha beta alphabet Beta gamma</p></body></html>"},
    };
    Started().clear();
    NewBrowser();
  }
  // A new control in place of the fixture's, made under the code page in force now.
  void NewBrowser() {
    // The new control is fully built before the assignment destroys the one held until then. The
    // logs and counters of the fixture are not reset here.
    browser_ = std::make_unique<browser::WebBrowser>();
    browser_->resize(640, 480);
    browser_->show();
    browser_->OnBeforeNavigate2 = [this](IDispatch* d, const std::string& url, bool& cancel) {
      events_.push_back({"before", d == browser_->ControlInterface(), url});
      // The comparison is with the URL as the event reports it, so cancelUrl_ must be spelt that
      // way: "sample:other.htm", not the "Sample:other.htm" that was given to Navigate.
      if (cancelUrl_ == url) cancel = true;
    };
    browser_->OnNavigateComplete2 = [this](IDispatch* d, const std::string& url) {
      events_.push_back({"navigate", d == browser_->ControlInterface(), url});
      // The event is logged before the hook runs, so whatever a navigation started by the hook
      // raises stands after it in events_.
      if (onNavigate_) onNavigate_(url);
    };
    browser_->OnDocumentComplete = [this](IDispatch* d, const std::string& url) {
      events_.push_back({"document", d == browser_->ControlInterface(), url});
      ++documents_;
    };
  }
  void TearDown() override {
    // The control goes while its namespace is still registered, so that no page is left to ask for
    // a file once the registration is withdrawn.
    browser_.reset();
    session_->UnregisterNameSpace(factory_, u"Sample");
  }

  // Answers true once one more OnDocumentComplete has come than before the call, and false if none
  // came in time. A failed load counts too, since the control raises its completes for the
  // engine's error page as well; a cancelled navigation does not. Measuring against the earlier
  // count lets a test load one page after another.
  bool Load(const std::string& url) {
    int before = documents_;
    browser_->Navigate(url);
    return testsupport::WaitUntil([&] { return documents_ > before; });
  }
  // Follows the link of that id, as a person would.
  bool Click(const std::string& id) {
    // Taken before the click, so that a load which finishes quickly is not missed.
    int before = documents_;
    Js("document.getElementById('" + id + "').click()");
    return testsupport::WaitUntil([&] { return documents_ > before; });
  }
  // The first entry is the page itself; its pictures and frames are asked for later. The text is
  // converted to the code page in force at the time of the call.
  std::string FirstStarted() const { return Started().empty() ? "" : win::WideToAnsi(Started()[0]); }
  std::string Js(const std::string& script) { return testsupport::PageScript(browser_->View()->page(), script); }
  // The value of a script expression that may be a promise: "ok VALUE", or "err REASON".
  std::string Await(const std::string& expression) {
    // Evaluating the expression inside a then callback makes an exception thrown at once end up as
    // "err" too, like a rejected promise. The answer is parked in window.__await, cleared first so
    // that an earlier one is not taken for it, and polled from outside. The closing 0 gives the
    // script itself a plain result instead of a promise.
    Js("window.__await = undefined; Promise.resolve().then(function() { return " + expression +
       "; }).then(function(v) { window.__await = 'ok ' + v; }, function(e) { window.__await = 'err ' + e; }); 0");
    if (!testsupport::WaitUntil([&] { return Js("window.__await !== undefined") == "true"; })) return "(no answer)";
    return Js("window.__await");
  }
  std::string Kinds() const {
    // One line for each event, with a mark on those of frames, such as "before(frame)
    // sample:inner.htm". Comparing the whole text checks order, identity, URL and the absence of
    // further events together.
    std::string s;
    for (const Event& e : events_) s += e.kind + (e.top ? "" : "(frame)") + " " + e.url + "\n";
    return s;
  }

  ComPtr<IInternetSession> session_;
  // Not owned: it points to the factory made once in SetUp, and is kept so that TearDown can name
  // it when it unregisters the namespace.
  IClassFactory* factory_ = nullptr;
  std::unique_ptr<browser::WebBrowser> browser_;
  std::vector<Event> events_;
  std::string cancelUrl_;
  std::function<void(const std::string&)> onNavigate_;
  int documents_ = 0;
};

TEST_F(WebBrowserTest, ServesANamespaceThroughNewProtocolObjects) {
  EXPECT_EQ(browser_->LocationURL(), "");
  ASSERT_TRUE(Load("Sample:pages/intro.htm"));
  EXPECT_EQ(browser_->LocationURL(), "sample:pages/intro.htm");
  EXPECT_EQ(Js("document.getElementById('t').textContent"), "Intro text");
  // The picture, below the page's folder, in pieces of the protocol's own size.
  ASSERT_TRUE(testsupport::WaitUntil([&] { return Js("document.getElementById('i').naturalWidth") == "3"; }));
  // Inside the engine the URL has a slash after the scheme, which gives relative links a base to
  // resolve against. The control reports the same page without it, as "sample:other.htm" below.
  EXPECT_EQ(Js("document.getElementById('up').href"), "sample:/other.htm");
  ASSERT_GE(Started().size(), 2u);
  EXPECT_EQ(Started()[0], u"sample:pages/intro.htm");
  EXPECT_EQ(Started()[1], u"sample:pages/img/a.png");
  EXPECT_EQ(ComServer().ObjectCount(), 0);  // each released after its request

  // The picture's request adds nothing here: navigations are announced, the files a page loads for
  // itself are not.
  EXPECT_EQ(Kinds(),
            "before sample:pages/intro.htm\n"
            "navigate sample:pages/intro.htm\n"
            "document sample:pages/intro.htm\n");

  // A link one folder up, followed as a person would.
  events_.clear();
  int before = documents_;
  Js("document.getElementById('up').click()");
  ASSERT_TRUE(testsupport::WaitUntil([&] { return documents_ > before; }));
  EXPECT_EQ(browser_->LocationURL(), "sample:other.htm");
  EXPECT_EQ(Js("document.body.innerText"), "Other page");
  // With the log cleared before the click, the front entry is the before-navigate, so the handler
  // was already told the URL in its reported form.
  EXPECT_EQ(events_.front().url, "sample:other.htm");
}

TEST_F(WebBrowserTest, AbsoluteLinksKeepRelativeOnesWorking) {
  ASSERT_TRUE(Load("Sample:absolute.htm"));
  int before = documents_;
  Js("document.getElementById('abs').click()");
  ASSERT_TRUE(testsupport::WaitUntil([&] { return documents_ > before; }));
  EXPECT_EQ(browser_->LocationURL(), "sample:pages/intro.htm");
  // The link was written without a slash after the scheme, yet the page reached through it must
  // have the same usable base as one reached by Navigate; otherwise this link and the picture
  // could not resolve.
  EXPECT_EQ(Js("document.getElementById('up').href"), "sample:/other.htm");
  ASSERT_TRUE(testsupport::WaitUntil([&] { return Js("document.getElementById('i').naturalWidth") == "3"; }));
  const std::string kinds = Kinds();  // asked once, not again for the engine's own move
  ASSERT_NE(kinds.find("before sample:pages/intro.htm"), std::string::npos) << kinds;
  // The same position from both ends means that the line occurs exactly once.
  EXPECT_EQ(kinds.find("before sample:pages/intro.htm"), kinds.rfind("before sample:pages/intro.htm")) << kinds;
}

TEST_F(WebBrowserTest, UrlsReachTheProtocolAsWritten) {
  struct Case {
    std::string navigate, started;
  } cases[] = {
      {"Sample:Pages\\Intro.htm", "sample:Pages\\Intro.htm"},
      {"Sample:my%20page.htm", "sample:my%20page.htm"},
      {"Sample:c:\\temp\\x.htm", "sample:c:\\temp\\x.htm"},
      {"Sample:/tmp/AbC/x.htm", "sample:/tmp/AbC/x.htm"},
  };
  // None of these names is in Files(), so the pages are empty, which is enough for Load. What
  // counts is the spelling: the scheme turns to lower case, while backslashes, escapes, the drive
  // colon and the case of the path come through unchanged.
  for (const Case& c : cases) {
    Started().clear();
    ASSERT_TRUE(Load(c.navigate)) << c.navigate;
    ASSERT_FALSE(Started().empty()) << c.navigate;
    EXPECT_EQ(win::WideToAnsi(Started()[0]), c.started);
    EXPECT_EQ(browser_->LocationURL(), c.started);
  }
}

TEST_F(WebBrowserTest, UrlMappingRoundTrips) {
  struct Case {
    const char* given;
    const char* reported;
  } cases[] = {
      {"Sample:pages/intro.htm", "sample:pages/intro.htm"},
      {"sample:/tmp/A b/x.htm", "sample:/tmp/A b/x.htm"},
      {"sample:/tmp/a#b?c%41%/./../x.htm", "sample:/tmp/a#b?c%41%/./../x.htm"},
      {"sample:100%.htm", "sample:100%.htm"},
      {"sample:a\\b.htm", "sample:a\\b.htm"},
      {"sample:x.htm?q=1", "sample:x.htm?q=1"},
      {"sample:my%20page.htm", "sample:my%20page.htm"},
      {"sample:caf\xC3\xA9.htm", "sample:caf\xC3\xA9.htm"},
      {"https://example.com/a%20b?x=1#f", "https://example.com/a%20b?x=1#f"},
  };
  // Nothing is loaded here; the two mappings are applied one after the other. Converting to the
  // engine's form and back may change the case of the scheme and nothing else, even for "#", "?"
  // or a stray "%" inside a path of this machine.
  for (const Case& c : cases)
    EXPECT_EQ(browser::ReportedUrl(browser::EngineUrl(QString::fromUtf8(c.given))).toUtf8().toStdString(), c.reported);
  // A bare path without a scheme becomes a file URL. QUrl's default text form shows the space
  // decoded.
  EXPECT_EQ(browser::EngineUrl("/tmp/x y.htm").toString().toStdString(), "file:///tmp/x y.htm");
  // The extension is matched whatever its case, and looked for in the last segment only. In
  // "a.b/page" the dot belongs to the folder, so the name has no extension and gets the type of a
  // web page.
  EXPECT_EQ(browser::MimeTypeOf("a/B.PNG"), "image/png");
  EXPECT_EQ(browser::MimeTypeOf("a.b/page"), "text/html");
}

TEST_F(WebBrowserTest, ContentTypeComesFromTheNameAndTheContent) {
  // Bodies that hold zero bytes are built with an explicit length, as a plain literal would end at
  // the first zero. The length is compared as well, so a shortened body would show.
  const std::string png = Png(2, 2);
  struct Case {
    std::string name, body, type;
  } cases[] = {
      {"doc.pdf", "%PDF-1.4\n%\xE2\xE3\xCF\xD3\n", "application/pdf"},
      {"song.mp3", std::string("ID3\x03\x00\x00\x00\x00\x00\x00", 10), "audio/mpeg"},
      {"font.woff2", std::string("wOF2\x00\x01\x00\x00", 8), "font/woff2"},
      {"pic.webp", std::string("RIFF\x1A\x00\x00\x00WEBPVP8 ", 16), "image/webp"},
      {"data.json", "{\"a\": 1}", "application/json"},
      {"pic.svg", "<svg xmlns='http://www.w3.org/2000/svg'/>", "image/svg+xml"},
      // A known extension decides; a page that names no character set is in the code page.
      {"words.htm", "just words", "text/html; charset=utf-8"},
      {"empty.htm", "", "text/html; charset=utf-8"},
      {"notes.txt", "Some notes", "text/plain"},
      {"page", "<html><body>a page</body></html>", "text/html; charset=utf-8"},  // no extension: by content
      {"picture", png, "image/png"},
      {"style.css", "body { color: red }", "text/css"},
      {"movie.swf", "FWS\x09", "application/x-shockwave-flash"},
  };
  Files()["types.htm"] = std::string("<html><body>") + kReaders + "</body></html>";
  // Added to the fixture's files, where words.htm takes the place of the fixture's page of that
  // name for the length of this test.
  for (const Case& c : cases) Files()[c.name] = c.body;
  ASSERT_TRUE(Load("Sample:types.htm"));
  // One page of the namespace asks for them all. The expected text joins status, type and size,
  // for example "ok 200 audio/mpeg 10" for song.mp3; the size also shows that the protocol's
  // pieces of at most 7 bytes were put together completely.
  for (const Case& c : cases)
    EXPECT_EQ(Await("xhr('" + c.name + "')"), "ok 200 " + c.type + " " + std::to_string(c.body.size())) << c.name;
}

TEST_F(WebBrowserTest, PagesFetchTheirOwnFiles) {
  const std::string png = Png(4, 3);
  Files()["reader.htm"] = std::string("<html><body>") + kReaders + "</body></html>";
  Files()["pics/a.png"] = png;
  Files()["data.json"] = "{\"a\": [1, 2]}";
  ASSERT_TRUE(Load("Sample:reader.htm"));
  const std::string picture = "ok 200 image/png " + std::to_string(png.size());
  // The same file in three spellings: relative to the page, absolute as the control reports it,
  // and absolute with the slash that the engine uses. Both ways of reading have to accept the
  // first two.
  for (const char* read : {"get('pics/a.png')", "get('Sample:pics/a.png')", "get('sample:/pics/a.png')",
                           "xhr('pics/a.png')", "xhr('Sample:pics/a.png')"})
    EXPECT_EQ(Await(read), picture) << read;
  EXPECT_EQ(Await("fetch('data.json').then(function(r) { return r.json(); }).then(function(j) { return j.a[1]; })"),
            "ok 2");
  EXPECT_EQ(Await("fetch('pics/a.png').then(function(r) { return r.ok + ' ' + r.url; })"),
            "ok true sample:/pics/a.png");
  // What the protocol lacks answers empty; what it fails fails the fetch, as the engine's own would.
  EXPECT_EQ(Await("get('missing.htm')"), "ok 200 text/html; charset=utf-8 0");
  EXPECT_EQ(Await("get('broken.htm')"), "err TypeError: Failed to fetch");
}

// A web page the view was sent to, served by the test itself on the loopback interface.
TEST_F(WebBrowserTest, PagesOfOtherOriginsReadNoPackageFile) {
  Files()["secret.txt"] = "the package's own text";
  const QByteArray page = QByteArray("<html><body>") + kReaders + "</body></html>";
  QTcpServer server;
  // No port is named, so the system picks a free one; the address of the site is put together from
  // serverPort() afterwards.
  ASSERT_TRUE(server.listen(QHostAddress::LocalHost));
  QObject::connect(&server, &QTcpServer::newConnection, [&] {
    while (QTcpSocket* socket = server.nextPendingConnection()) {
      // A request may arrive in several parts. Each connection gathers its own buffer, kept alive
      // by the handler that captured it, and answers once the blank line that ends the headers is
      // there.
      auto request = std::make_shared<QByteArray>();
      QObject::connect(socket, &QTcpSocket::readyRead, socket, [socket, request, page] {
        *request += socket->readAll();
        if (!request->contains("\r\n\r\n")) return;
        socket->write("HTTP/1.1 200 OK\r\nContent-Type: text/html\r\nConnection: close\r\nContent-Length: " +
                      QByteArray::number(page.size()) + "\r\n\r\n" + page);
        socket->disconnectFromHost();
      });
    }
  });
  const std::string site = "http://127.0.0.1:" + std::to_string(server.serverPort()) + "/";
  ASSERT_TRUE(Load(site));
  ASSERT_EQ(browser_->LocationURL(), site);
  // Cleared after the site has loaded, so the check at the end shows that none of the reads below
  // got as far as the protocol, and not merely that the page was refused the answer.
  Started().clear();
  // The no-cors form belongs in the list because such a fetch normally succeeds with an unreadable
  // answer; here it has to fail like the rest. Only the prefix is compared, since fetch() and
  // XMLHttpRequest give different reasons.
  for (const char* read : {"get('sample:/secret.txt')", "get('Sample:secret.txt')",
                           "get('sample:/secret.txt', {mode: 'no-cors'})", "xhr('sample:/secret.txt')",
                           "xhr('Sample:secret.txt')"})
    EXPECT_EQ(Await(read).substr(0, 4), "err ") << read;
  // The message is evaluated only when the expectation fails, which is when front() has an element
  // to return.
  EXPECT_TRUE(Started().empty()) << win::WideToAnsi(Started().front());
}

TEST_F(WebBrowserTest, CancelledNavigationRaisesNothingMore) {
  ASSERT_TRUE(Load("Sample:other.htm"));
  events_.clear();
  cancelUrl_ = "sample:pages/intro.htm";
  browser_->Navigate("Sample:pages/intro.htm");
  // The condition is never met, so this simply lets the events run for 1.5 seconds. That an event
  // does not come can be shown only by giving it time to.
  testsupport::WaitUntil([] { return false; }, 1500);
  EXPECT_EQ(Kinds(), "before sample:pages/intro.htm\n");
  EXPECT_EQ(browser_->LocationURL(), "sample:other.htm");
  EXPECT_EQ(Js("document.body.innerText"), "Other page");
}

TEST_F(WebBrowserTest, NavigationReplacedFromNavigateCompleteGetsNoDocumentComplete) {
  // The hook runs inside OnNavigateComplete2. Navigate raises the control's navigation count
  // there, the control sees the change when the handler returns, and it leaves out the document
  // event of the first page.
  onNavigate_ = [this](const std::string& url) {
    if (url == "sample:pages/intro.htm") browser_->Navigate("Sample:other.htm");
  };
  browser_->Navigate("Sample:pages/intro.htm");
  ASSERT_TRUE(testsupport::WaitUntil([&] { return documents_ > 0; }));
  // The first document event may already be the right one; the extra half second gives a wrongly
  // raised one for the replaced page the chance to show up in the log.
  testsupport::WaitUntil([] { return false; }, 500);
  EXPECT_EQ(Kinds(),
            "before sample:pages/intro.htm\n"
            "navigate sample:pages/intro.htm\n"
            "before sample:other.htm\n"
            "navigate sample:other.htm\n"
            "document sample:other.htm\n");
}

// The location moves when the top-level navigation commits: the new page's frames find it
// shown, while the top-level before-navigate still finds the page before.
TEST_F(WebBrowserTest, LocationMovesBeforeTheFramesNavigate) {
  ASSERT_TRUE(Load("Sample:other.htm"));
  std::vector<std::string> seen;
  // Takes the place of the fixture's handler, so before-navigates no longer reach events_. The
  // document handler is untouched, and Load goes on working. Each entry pairs the URL asked about
  // with the location at that very moment.
  browser_->OnBeforeNavigate2 = [&](IDispatch* d, const std::string& url, bool&) {
    seen.push_back((d == browser_->ControlInterface() ? "" : "(frame) ") + url + " at " + browser_->LocationURL());
  };
  ASSERT_TRUE(Load("Sample:framed.htm"));
  EXPECT_EQ(seen, (std::vector<std::string>{"sample:framed.htm at sample:other.htm",
                                            "(frame) sample:inner.htm at sample:framed.htm"}));
}

TEST_F(WebBrowserTest, FramesCarryAnotherIdentity) {
  ASSERT_TRUE(Load("Sample:framed.htm"));
  // Load waits for the top-level document alone; this wait covers the frame's event as well before
  // the whole log is compared.
  ASSERT_TRUE(testsupport::WaitUntil([&] { return events_.size() >= 4; }));
  // The frame asks before-navigate of its own; the completes are those of the top level.
  EXPECT_EQ(Kinds(),
            "before sample:framed.htm\n"
            "before(frame) sample:inner.htm\n"
            "navigate sample:framed.htm\n"
            "document sample:framed.htm\n");
}

TEST_F(WebBrowserTest, FailuresShowTheEngineErrorPage) {
  // A failure the protocol reports, and a namespace nobody registered.
  for (const char* url : {"Sample:broken.htm", "Unserved:x.htm"}) {
    // True although the page failed, because a failed load raises the completes too. The first URL
    // reaches a protocol object that reports an error, the second has a declared scheme for which
    // the session knows no protocol.
    ASSERT_TRUE(Load(url)) << url;
    EXPECT_EQ(Js("document.body.innerText.length > 0"), "true") << url;
    EXPECT_EQ(Js("document.body.innerText.indexOf('Intro') < 0"), "true") << url;
  }
  EXPECT_EQ(ComServer().ObjectCount(), 0);
  ASSERT_TRUE(Load("Sample:other.htm"));  // and the browser goes on
  EXPECT_EQ(Js("document.body.innerText"), "Other page");
}

TEST_F(WebBrowserTest, HistoryBackForwardAndStop) {
  // A new control has no entry to go to in either direction. Stop, unlike the two, answers S_OK
  // even when nothing is loading.
  EXPECT_EQ(browser_->GoBack(), E_FAIL);
  EXPECT_EQ(browser_->GoForward(), E_FAIL);
  EXPECT_EQ(browser_->Stop(), S_OK);
  ASSERT_TRUE(Load("Sample:other.htm"));
  ASSERT_TRUE(Load("Sample:inner.htm"));
  int before = documents_;
  ASSERT_EQ(browser_->GoBack(), S_OK);
  ASSERT_TRUE(testsupport::WaitUntil([&] { return documents_ > before; }));
  EXPECT_EQ(browser_->LocationURL(), "sample:other.htm");
  // The step back adds three events, before, navigate and document, so its before-navigate is the
  // third from the end.
  EXPECT_EQ(events_[events_.size() - 3].kind, "before");  // back asks before-navigate too
  // There are two entries in the history and the older one is shown now, so a further step back
  // has nowhere to go.
  EXPECT_EQ(browser_->GoBack(), E_FAIL);
  before = documents_;
  ASSERT_EQ(browser_->GoForward(), S_OK);
  ASSERT_TRUE(testsupport::WaitUntil([&] { return documents_ > before; }));
  EXPECT_EQ(browser_->LocationURL(), "sample:inner.htm");
  EXPECT_EQ(browser_->GoForward(), E_FAIL);
}

TEST_F(WebBrowserTest, DocumentSavesItsSource) {
  // Before the first top-level navigation commits there is no document, and the returned pointer
  // is null.
  EXPECT_FALSE(browser_->Document());
  ASSERT_TRUE(Load("Sample:pages/intro.htm"));
  ComPtr<IDispatch> doc = browser_->Document();
  ASSERT_TRUE(doc);
  ComPtr<IPersistStreamInit> persist;
  ASSERT_EQ(doc->QueryInterface(IID_IPersistStreamInit, persist.OutVoid()), S_OK);
  ComPtr<IStream> stream;
  ASSERT_EQ(CreateStreamOnHGlobal(nullptr, TRUE, stream.Out()), S_OK);
  ASSERT_EQ(persist->Save(stream.Get(), TRUE), S_OK);
  // Save leaves the stream's position behind the last byte written; without going back to the
  // start, the read would find nothing.
  stream->Seek(LARGE_INTEGER{0}, STREAM_SEEK_SET, nullptr);
  // Larger than the page on purpose, then cut to the count that Read gives, so that surplus bytes
  // in the stream would make the comparison fail.
  std::string source(4096, '\0');
  ULONG n = 0;
  stream->Read(source.data(), ULONG(source.size()), &n);
  source.resize(n);
  EXPECT_EQ(source, Files()["pages/intro.htm"]);
  ComPtr<IStream> none;
  EXPECT_EQ(doc->QueryInterface(IID_IStream, none.OutVoid()), E_NOINTERFACE);
}

// A control destroyed between a finished load and its events raises nothing.
TEST_F(WebBrowserTest, AControlGoneBeforeItsLoadEventsRaisesNothing) {
  bool gone = false;
  // The control reacts to this same signal by raising its events from a timer of 1 ms. The test's
  // own timer of 0 ms destroys the control in between; the pending timer is bound to the control
  // and goes with it, so only the before-navigate is logged.
  QObject::connect(browser_->View()->page(), &QWebEnginePage::loadingChanged, browser_.get(),
                   [&](const QWebEngineLoadingInfo& info) {
                     if (info.status() != QWebEngineLoadingInfo::LoadSucceededStatus) return;
                     // Put off to the event loop because the control owns the page whose signal is
                     // being delivered, and must not be deleted in the middle of that.
                     QTimer::singleShot(0, [&] {
                       browser_.reset();
                       gone = true;
                     });
                   });
  browser_->Navigate("Sample:other.htm");
  ASSERT_TRUE(testsupport::WaitUntil([&] { return gone; }));
  testsupport::WaitUntil([] { return false; }, 300);
  EXPECT_EQ(Kinds(), "before sample:other.htm\n");
}

// The source is the text as it was loaded, byte for byte and in its own encoding, answered
// at once inside the navigation events, without an event loop meanwhile; where the text as
// loaded is not known there is none.
TEST_F(WebBrowserTest, DocumentSourceIsTheTextAsLoaded) {
  // The accented letters are single bytes that are not valid UTF-8, so a source that had been
  // decoded and encoded again would not compare equal.
  const std::string latin = "<html><body><p>Caf\xE9 cr\xE8me</p></body></html>";
  Files()["latin.htm"] = latin;
  // The script adds a paragraph while the page loads. The live document therefore differs from the
  // text served, and a source taken from the live document would be caught.
  Files()["scripted.htm"] =
      "<html><body><p>Kept</p><script>document.body.appendChild(document.createElement('p')).id = 'by' + "
      "'script';</script></body></html>";
  std::string frames = "<html><body>";
  for (int i = 0; i < 12; ++i) {
    const std::string name = "frame" + std::to_string(i) + ".htm";
    Files()[name] = "<html><body>" + name + "</body></html>";
    frames += "<iframe src='" + name + "'></iframe>";
  }
  Files()["frames.htm"] = frames + "</body></html>";
  // The same bytes as a local file, which the control reads from disk instead of asking its
  // namespace handler.
  const std::string file = testsupport::WriteFile(testsupport::TestDir() + "/latin.htm", latin);
  struct Case {
    std::string url;
    std::optional<std::string> source;
  } cases[] = {
      {"Sample:latin.htm", latin},
      {"Sample:scripted.htm", Files()["scripted.htm"]},
      {"Sample:frames.htm", Files()["frames.htm"]},  // more frames than the pages kept
      {file, latin},
      {"Sample:broken.htm", std::nullopt},  // the engine's error page
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.url);
    std::optional<std::string> seen;
    // Starts as true, so that the check below also fails if the hook was not run at all.
    bool loopRan = true;
    onNavigate_ = [&](const std::string&) {
      auto ran = std::make_shared<bool>(false);
      // A zero timer fires on the first turn of an event loop. If it has not fired by the time
      // DocumentSource returns, the answer came without one. The flag is shared because the timer
      // outlasts this call of the hook.
      QTimer::singleShot(0, [ran] { *ran = true; });
      std::string source;
      if (browser_->DocumentSource(source)) seen = source;
      loopRan = *ran;
    };
    ASSERT_TRUE(Load(c.url));
    EXPECT_FALSE(loopRan);
    EXPECT_EQ(seen, c.source);
  }
  ASSERT_TRUE(Load("Sample:scripted.htm"));
  EXPECT_EQ(Js("!!document.getElementById('byscript')"), "true");  // the script did change it
}

// Handlers of the navigation events read the document and run scripts, as the viewer's
// navigate-complete does for every page; the engine must answer them there.
TEST_F(WebBrowserTest, DocumentSourceAnswersInsideTheNavigationEvents) {
  std::vector<std::string> sources;
  onNavigate_ = [&](const std::string&) {
    std::string source;
    sources.push_back(browser_->DocumentSource(source) ? source : "no source");
  };
  // The program's own message loop runs, as in a program (the engine treats it apart from
  // loops that process events by hand).
  QEventLoop loop;
  QTimer poll;
  QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
    if (documents_ == 3) loop.quit();
  });
  // Chains three loads from inside the event: the first complete starts the intro page, the second
  // goes back to other.htm, and the third starts nothing. It replaces the fixture's handler, so it
  // has to count documents_ itself; the poll above ends the loop at 3.
  browser_->OnDocumentComplete = [&, next = 0](IDispatch*, const std::string&) mutable {
    ++documents_;
    if (++next == 1) browser_->Navigate("Sample:pages/intro.htm");
    if (next == 2) browser_->Navigate("Sample:other.htm");
  };
  poll.start(10);
  // Ends the loop if a load never completes, so that the test fails at the count of sources
  // instead of hanging.
  QTimer::singleShot(30000, &loop, &QEventLoop::quit);
  browser_->Navigate("Sample:other.htm");
  loop.exec();
  ASSERT_EQ(sources.size(), 3u);
  EXPECT_NE(sources[0].find("Other page"), std::string::npos) << sources[0];
  EXPECT_NE(sources[1].find("Intro text"), std::string::npos) << sources[1];
  EXPECT_NE(sources[2].find("Other page"), std::string::npos) << sources[2];
}

TEST_F(WebBrowserTest, PrintsWithTheFooterOnEveryPage) {
  browser::PrintSettings settings;
  // An empty HTML document stands for no header. The check further down makes sure that its tags
  // are not printed as text.
  settings.header = "<HTML></HTML>";
  settings.footer = "Publication made with Lumivex 3.0 \xC2\xB7 https://lumivex.example.com/";
  const std::string pdf = testsupport::TestDir() + "/out.pdf";
  // The .pdf extension makes QPrinter choose its PDF format, which sends Print down the branch
  // that has the page write the file.
  browser_->Printer().setOutputFileName(QString::fromStdString(pdf));
  EXPECT_EQ(browser_->Print(false, settings), E_FAIL);  // no document yet
  EXPECT_FALSE(std::filesystem::exists(pdf));

  std::string longPage = "<html><body>";
  // Long enough to fill at least three pages, so that a footer on the first or last page alone
  // would not pass. The first and last lines are looked for below to show that the text is
  // complete.
  for (int i = 0; i < 150; ++i) longPage += "<p>Line " + std::to_string(i) + " of the long page</p>";
  Files()["long.htm"] = longPage + "</body></html>";
  ASSERT_TRUE(Load("Sample:long.htm"));
  ASSERT_EQ(browser_->Print(false, settings), S_OK);
  std::vector<std::string> pages = testsupport::PdfPages(pdf);
  ASSERT_GE(pages.size(), 3u);
  for (const std::string& page : pages) {
    EXPECT_NE(page.find("Publication made with Lumivex 3.0 \xC2\xB7 https://lumivex.example.com/"), std::string::npos)
        << page;
    EXPECT_EQ(page.find("<HTML>"), std::string::npos);
  }
  EXPECT_NE(pages[0].find("Line 0 of the long page"), std::string::npos);
  EXPECT_NE(pages.back().find("Line 149 of the long page"), std::string::npos);
  EXPECT_EQ(Js("document.querySelectorAll('.__print_hf').length"), "0");  // the page is as before
}

TEST_F(WebBrowserTest, PrintDialogPrintsOrCancels) {
  ASSERT_TRUE(Load("Sample:other.htm"));
  const std::string pdf = testsupport::TestDir() + "/dialog.pdf";
  browser_->Printer().setOutputFileName(QString::fromStdString(pdf));
  browser::PrintSettings blank;
  blank.header = blank.footer = "";

  // Has to be set up before Print, because the dialog runs its own loop and Print does not return
  // until it is closed.
  testsupport::WhenModal([](QWidget* w) {
    ASSERT_TRUE(qobject_cast<QPrintDialog*>(w));
    EXPECT_TRUE(testsupport::ClickButton(w, "Cancel"));
  });
  // Print returns right after the dialog, before it adds header or footer elements to the page or
  // starts any output.
  EXPECT_EQ(browser_->Print(true, blank), E_ABORT);
  EXPECT_FALSE(std::filesystem::exists(pdf));

  testsupport::WhenModal([](QWidget* w) { EXPECT_TRUE(testsupport::ClickButton(w, "Print")); });
  EXPECT_EQ(browser_->Print(true, blank), S_OK);
  std::vector<std::string> pages = testsupport::PdfPages(pdf);
  ASSERT_EQ(pages.size(), 1u);
  EXPECT_NE(pages[0].find("Other page"), std::string::npos);
}

TEST_F(WebBrowserTest, FindsWordsAsTheDialogAsks) {
  EXPECT_FALSE(browser_->FindNext("beta", false, false, false));  // no document
  ASSERT_TRUE(Load("Sample:words.htm"));
  auto selection = [&] { return Js("window.getSelection().toString()"); };
  struct Step {
    const char* text;
    bool whole, matchCase, up, found;
    const char* selected;
  } steps[] = {
      {"beta", false, false, false, true, "beta"},
      {"beta", false, false, false, true, "Beta"},
      {"beta", false, false, false, false, nullptr},
      {"alpha", true, false, true, true, "Alpha"},  // up, skipping "alphabet"
      {"alphabet", true, true, false, true, "alphabet"},
      {"ALPHA", false, true, false, false, nullptr},
  };
  // The rows depend on their order, as a search goes on from the selection left before it. In
  // "Alpha beta alphabet Beta gamma" the first two find "beta" and "Beta", and the third finds
  // nothing because the search does not wrap around. The fourth goes up, meets the "alpha" of
  // "alphabet", rejects it because a letter follows, and stops at "Alpha".
  for (const Step& s : steps) {
    EXPECT_EQ(browser_->FindNext(s.text, s.whole, s.matchCase, s.up), s.found) << s.text;
    if (s.selected) {
      EXPECT_EQ(selection(), s.selected) << s.text;
    }
  }

  // Through the dialog, as a person would use it.
  browser_->ShowFindDialog();
  browser::FindDialog* dialog = browser_->FindDialogWidget();
  ASSERT_TRUE(dialog && dialog->isVisible());
  EXPECT_FALSE(dialog->FindNextButton()->isEnabled());
  dialog->FindWhat()->setText("gamma");
  dialog->MatchCase()->setChecked(true);
  // Goes on from the "alphabet" that the steps above left selected, so the word lies ahead in the
  // default direction, down.
  dialog->FindNextButton()->click();
  EXPECT_EQ(selection(), "gamma");
  std::string told;
  // The message box blocks inside the click on the button, so what reads and closes it must be
  // waiting beforehand. Its text is kept and checked after the click has returned.
  testsupport::WhenModal([&](QWidget* w) {
    told = testsupport::VisibleText(w);
    testsupport::ClickButton(w, "OK");
  });
  dialog->FindWhat()->setText("delta");
  dialog->FindNextButton()->click();
  EXPECT_NE(told.find("Finished searching the document."), std::string::npos);
  // Cancel only hides the dialog. The control keeps the object and shows the same one next time.
  EXPECT_TRUE(testsupport::ClickButton(dialog, "Cancel"));
  EXPECT_FALSE(dialog->isVisible());
}

TEST_F(WebBrowserTest, TextSizeStepsAroundTheDefault) {
  int low = -1, high = -1;
  browser_->TextSizeRange(low, high);
  EXPECT_EQ(high, 0);
  // Dropped, not remembered: after the load below the size is the default 2 and not 3.
  browser_->SetTextSize(3);
  EXPECT_EQ(browser_->TextSize(), 0);  // nothing to apply it to
  ASSERT_TRUE(Load("Sample:other.htm"));
  EXPECT_EQ(browser_->TextSize(), 2);
  EXPECT_DOUBLE_EQ(browser_->View()->page()->zoomFactor(), 1.0);
  browser_->TextSizeRange(low, high);
  EXPECT_EQ(low, 0);
  EXPECT_EQ(high, 4);
  // Beyond the range, so it is held at the upper end: 9 becomes 4, which is a zoom of 1.5.
  browser_->SetTextSize(9);
  EXPECT_EQ(browser_->TextSize(), 4);
  EXPECT_DOUBLE_EQ(browser_->View()->page()->zoomFactor(), 1.5);
  // The control applies its size again when a load finishes and before it raises the completes, so
  // the zoom is already right when Load returns.
  ASSERT_TRUE(Load("Sample:inner.htm"));  // kept for the next document
  EXPECT_EQ(browser_->TextSize(), 4);
  EXPECT_DOUBLE_EQ(browser_->View()->page()->zoomFactor(), 1.5);
  browser_->SetTextSize(0);
  EXPECT_DOUBLE_EQ(browser_->View()->page()->zoomFactor(), 0.75);
}

TEST_F(WebBrowserTest, DialogFlagKeepsTextFromBeingSelected) {
  ASSERT_TRUE(Load("Sample:words.htm"));
  // Drops the selection before trying to select everything, so that a selection left by an earlier
  // call cannot pass for a new one.
  auto selectAll = [&] {
    return Js("window.getSelection().removeAllRanges(); document.execCommand('selectAll');"
              "window.getSelection().toString()");
  };
  EXPECT_NE(selectAll(), "");
  // Setting the flag acts at once on the document already shown. The second flag has no part in
  // selection, as the last step confirms by leaving it set alone.
  browser_->SetHostUIFlags(DOCHOSTUIFLAG_DIALOG | DOCHOSTUIFLAG_FLAT_SCROLLBAR);
  EXPECT_EQ(selectAll(), "");
  // A new document does not inherit the style put into the old one; here the rule arrives through
  // the script that the control has installed for later pages.
  ASSERT_TRUE(Load("Sample:other.htm"));
  EXPECT_EQ(selectAll(), "");
  // Clearing the flag has to undo both: take the style out of this page and remove the installed
  // script.
  browser_->SetHostUIFlags(DOCHOSTUIFLAG_FLAT_SCROLLBAR);
  EXPECT_NE(selectAll(), "");
}

TEST_F(WebBrowserTest, UserAgentReachesThePage) {
  // Set before the load, so that the page sees the new text from its start; the check reads it
  // back through the page's own navigator object.
  browser_->SetUserAgent("Lumivex 3.0 - https://lumivex.example.com/viewer/");
  EXPECT_EQ(browser_->UserAgent(), "Lumivex 3.0 - https://lumivex.example.com/viewer/");
  ASSERT_TRUE(Load("Sample:other.htm"));
  EXPECT_EQ(Js("navigator.userAgent"), "Lumivex 3.0 - https://lumivex.example.com/viewer/");
}

// A fragment is never part of what is fetched: the page named before it shows, scrolled to
// its anchor. The events and LocationURL carry the fragment, as the control reports it.
TEST_F(WebBrowserTest, FragmentsAreNotFetchedButScrollTheirPage) {
  Files()["long.htm"] =
      "<html><body><div style='height:4000px'>top</div><p id=notes>Notes</p>"
      "<div style='height:4000px'></div></body></html>";
  Files()["links.htm"] =
      "<html><body><a id=rel href='long.htm#notes'>r</a><a id=abs href='Sample:long.htm#notes'>a</a></body></html>";
  // The scrolling may come after the document event, so it is waited for. The block of 4000 pixels
  // above the anchor is far taller than the view, which makes a position above 0 proof that the
  // page moved.
  auto scrolledToNotes = [&] {
    return testsupport::WaitUntil([&] { return Js("!!document.getElementById('notes') && window.scrollY > 0") == "true"; });
  };
  for (const std::string link : {"rel", "abs", ""}) {  // a link of each kind, then Navigate
    SCOPED_TRACE(link);
    // Starting from another page makes each round a real load. Going to an anchor of the page
    // already shown would fetch nothing.
    ASSERT_TRUE(Load("Sample:links.htm"));
    Started().clear();
    events_.clear();
    if (!link.empty())
      ASSERT_TRUE(Click(link));
    else
      ASSERT_TRUE(Load("Sample:long.htm#notes"));
    EXPECT_EQ(FirstStarted(), "sample:long.htm");
    EXPECT_TRUE(scrolledToNotes());
    EXPECT_EQ(events_.front().url, "sample:long.htm#notes");
    EXPECT_EQ(browser_->LocationURL(), "sample:long.htm#notes");
  }
}

// Escapes reach the protocol and before-navigate as written, from a page's links and from
// Navigate. Those of letters, digits and "-._~" arrive folded (the engine and QUrl fold them
// before the control sees the URL), and those of non-ASCII characters as the characters.
TEST_F(WebBrowserTest, EscapesReachTheProtocolAsWritten) {
  struct Case {
    const char* written;
    const char* started;
    // Whether the spelling is also tried as a link in a page; the others go through Navigate
    // alone.
    bool inPage;
  } cases[] = {
      {"a%25b.htm", "a%25b.htm", true},
      {"a%20b.htm", "a%20b.htm", true},
      {"a%2Bb+c.htm", "a%2Bb+c.htm", true},
      {"a%3Fb%23c%26d.htm", "a%3Fb%23c%26d.htm", true},
      {"x.htm?q=a%20b+c%2B%26%3D%23", "x.htm?q=a%20b+c%2B%26%3D%23", true},
      {"%2Fx.htm", "%2Fx.htm", true},
      {"a%7B%22%3C%E9.htm", "a%7B%22%3C%E9.htm", true},
      {"a%5Cb.htm", "a\\b.htm", true},
      {"caf%C3%A9.htm", "caf\xC3\xA9.htm", true},
      {"%41.gif", "A.gif", true},
      {"setup%2Ehtm", "setup.htm", true},  // a ".exe" would be a download, not a page
      // A "%" that starts no escape: Navigate keeps it and every other escape. Written in a
      // page it makes Qt read the whole URL as unescaped text, which cannot be undone.
      {"100%.htm", "100%.htm", false},
      {"a%20b%.htm", "a%20b%.htm", false},
  };
  // One page holds a link for every row, with ids l0, l1 and so on by position, so that the click
  // below can find the link by the row's index.
  std::string links = "<html><body>";
  for (size_t i = 0; i < std::size(cases); ++i)
    links += "<a id=l" + std::to_string(i) + " href='" + cases[i].written + "'>link</a>";
  Files()["links.htm"] = links + "</body></html>";
  // Rows marked for it are followed as a link first, and then every row goes through Navigate,
  // with the same result expected. The names are not in Files(), so empty pages come back. The
  // lone %E9 stays an escape, as it is no UTF-8 character by itself, while %C3%A9 arrives as one.
  for (size_t i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    SCOPED_TRACE(c.written);
    const std::string expected = std::string("sample:") + c.started;
    if (c.inPage) {
      ASSERT_TRUE(Load("Sample:links.htm"));
      Started().clear();
      events_.clear();
      ASSERT_TRUE(Click("l" + std::to_string(i)));
      EXPECT_EQ(FirstStarted(), expected);
      EXPECT_EQ(events_.front().url, expected);
    }
    Started().clear();
    events_.clear();
    ASSERT_TRUE(Load(std::string("Sample:") + c.written));
    EXPECT_EQ(FirstStarted(), expected);
    EXPECT_EQ(events_.front().url, expected);
    EXPECT_EQ(browser_->LocationURL(), expected);
  }
}

// After the scheme, a path of this machine is a path whole, whatever its folders hold: it
// comes back exactly as given, and the relative links of its page resolve below it.
TEST_F(WebBrowserTest, PathsOfThisMachineComeBackAsGiven) {
  // The folders hold what would otherwise have a meaning in a URL: a fragment, a query, escapes, a
  // stray "%", dot segments and punctuation. None of it may be interpreted, shortened or escaped
  // on the way to the protocol.
  for (const std::string folder : {"/tmp/my dir/", "/tmp/a#b/", "/tmp/a?b/", "/tmp/100%/", "/tmp/a%41%20b/",
                                   "/tmp/x/./y/../z/", "/tmp/caf\xC3\xA9/", "/tmp/\"<>\\^`{|}[]'!$&()*+,;=@~:\t/"}) {
    SCOPED_TRACE(folder);
    Files()[folder + "page.htm"] =
        "<html><body><img id=i src='img/a.png'><a id=next href='next.htm#notes'>next</a></body></html>";
    // Filed under the folder exactly as written, so the picture is found only if the relative link
    // resolves below that same folder. If "x/./y/../z" were shortened to "x/z", for example, the
    // body would be empty and the width would not be 3.
    Files()[folder + "img/a.png"] = Png(3, 2);
    Started().clear();
    events_.clear();
    ASSERT_TRUE(Load("Sample:" + folder + "page.htm"));
    EXPECT_EQ(FirstStarted(), "sample:" + folder + "page.htm");
    EXPECT_EQ(events_.front().url, "sample:" + folder + "page.htm");
    EXPECT_EQ(browser_->LocationURL(), "sample:" + folder + "page.htm");
    EXPECT_TRUE(testsupport::WaitUntil([&] { return Js("document.getElementById('i').naturalWidth") == "3"; }));
    Started().clear();
    events_.clear();
    // The file next.htm is not in the map, and an empty page is enough here: the protocol gets the
    // path without the fragment, while the event keeps it.
    ASSERT_TRUE(Click("next"));
    EXPECT_EQ(FirstStarted(), "sample:" + folder + "next.htm");
    EXPECT_EQ(events_.front().url, "sample:" + folder + "next.htm#notes");
  }
}

// A page that declares no character set is read in the system's code page; one that
// declares its own keeps it. A name written raw in a link reaches the protocol as the code
// page's bytes.
TEST_F(WebBrowserTest, PagesWithoutACharacterSetAreReadInTheCodePage) {
  Files()["cafe.htm"] = "<html><body><p id=t>Caf\xC3\xA9</p><a id=l href='caf\xC3\xA9.htm'>link</a></body></html>";
  Files()["latin.htm"] = "<html><head><meta charset=iso-8859-1></head><body><p id=t>Caf\xE9</p></body></html>";
  Files()["caf\xC3\xA9.htm"] = "<html><body>accented name</body></html>";
  // The two pages write the accented letter differently, as one byte and as two, and must show the
  // same text: one by its declaration, the other by the code page.
  ASSERT_TRUE(Load("Sample:latin.htm"));
  EXPECT_EQ(Js("document.getElementById('t').textContent"), "Caf\xC3\xA9");
  ASSERT_TRUE(Load("Sample:cafe.htm"));
  EXPECT_EQ(Js("document.getElementById('t').textContent"), "Caf\xC3\xA9");
  Started().clear();
  ASSERT_TRUE(Click("l"));
  EXPECT_EQ(FirstStarted(), "sample:caf\xC3\xA9.htm");
  EXPECT_EQ(Js("document.body.innerText"), "accented name");
}

// A page of plain ASCII is in the code page too (the engine would guess windows-1252), and
// so are the frames that take their character set from it; a page's own declaration wins.
TEST_F(WebBrowserTest, PagesOfPlainAsciiAndTheirFramesAreInTheCodePage) {
  Files()["parent.htm"] = "<html><body><iframe id=f src='kid.htm'></iframe></body></html>";
  Files()["kid.htm"] = "<html><body><p id=t>Caf\xC3\xA9</p></body></html>";
  Files()["meta.htm"] = "<html><head><meta http-equiv='Content-Type' content='text/html; charset=iso-8859-1'>"
                        "</head><body>charset</body></html>";
  Files()["bom.htm"] = "\xEF\xBB\xBF<html><body>x</body></html>";
  // The parent has no byte above ASCII, so nothing in it hints at a character set. The name
  // reported for it has to come from the control's default.
  ASSERT_TRUE(Load("Sample:parent.htm"));
  EXPECT_EQ(Js("document.characterSet"), "UTF-8");
  // The frame may still be loading when the parent is complete, so its text is polled, with an
  // empty string standing for a frame that has no document or no paragraph yet.
  ASSERT_TRUE(testsupport::WaitUntil([&] {
    return Js("(function(){var d=document.getElementById('f').contentDocument;"
              "var t=d&&d.getElementById('t');return t?t.textContent:'';})()") == "Caf\xC3\xA9";
  }));
  ASSERT_TRUE(Load("Sample:meta.htm"));
  EXPECT_EQ(Js("document.characterSet"), "windows-1252");  // the engine's name of ISO-8859-1
  // The three bytes at the start of this file are the UTF-8 byte order mark, which settles the
  // character set without a declaration.
  ASSERT_TRUE(Load("Sample:bom.htm"));
  EXPECT_EQ(Js("document.characterSet"), "UTF-8");
}

// The same in a double-byte code page, this thread's locale while the control is made.
TEST_F(WebBrowserTest, PagesWithoutACharacterSetAreReadInADoubleByteCodePage) {
  locale_t big5 = newlocale(LC_ALL_MASK, "zh_TW.BIG5", locale_t(0));
  if (!big5) GTEST_SKIP() << "locale zh_TW.BIG5 missing (.ci/install-deps builds it)";
  // Changes the locale of this thread only and returns the one before, which is put back below.
  locale_t old = uselocale(big5);
  // The control asks for the code page's name in its constructor, so the one made by SetUp would
  // still have the old default; it has to be made anew under this locale.
  NewBrowser();
  // A sentence, as pages hold (the engine guesses the character set of a few bytes
  // otherwise), and a name whose second bytes lie above ASCII, so it holds no "\\" or "/".
  const std::string sentence =
      "\xB3\x6F\xAC\x4F\xA4\x40\xAD\xD3\xA4\xA4\xA4\xE5\xBA\xF4\xAD\xB6\xAA\xBA\xA4\xBA\xAE\x65\xA1\x41\xBB\xA1"
      "\xA9\xFA\xA4\xE5\xA6\x72\xA6\x62\xB3\x6F\xB8\xCC\xA1\x43";
  Files()["zh.htm"] = "<html><body><p id=t>" + sentence + "</p><a id=l href='\xA4\xA4.htm'>link</a></body></html>";
  Files()["\xA4\xA4.htm"] = "<html><body>middle</body></html>";
  // From here to the restored locale, results are only collected. A failed ASSERT returns at once
  // and would leave the thread in this locale for the tests after it. The later steps depend on
  // shown and followed, so that they are not tried on a page that did not load.
  const bool shown = Load("Sample:zh.htm");
  const std::string text = shown ? Js("document.getElementById('t').textContent") : "";
  Started().clear();
  const bool followed = shown && Click("l");
  // Read while the locale is still in force, because the conversion of the URL to bytes follows
  // the code page; the name is expected back in the two bytes under which it was filed.
  const std::string started = FirstStarted();
  const std::string body = followed ? Js("document.body.innerText") : "";
  // The control ends under the locale it was made for, and the locale is freed only once the
  // thread no longer uses it. TearDown then finds the pointer empty, which does no harm.
  browser_.reset();
  uselocale(old);
  freelocale(big5);
  ASSERT_TRUE(shown);
  EXPECT_EQ(text,
            "\xE9\x80\x99\xE6\x98\xAF\xE4\xB8\x80\xE5\x80\x8B\xE4\xB8\xAD\xE6\x96\x87\xE7\xB6\xB2\xE9\xA0\x81\xE7\x9A\x84"
            "\xE5\x85\xA7\xE5\xAE\xB9\xEF\xBC\x8C\xE8\xAA\xAA\xE6\x98\x8E\xE6\x96\x87\xE5\xAD\x97\xE5\x9C\xA8\xE9\x80\x99"
            "\xE8\xA3\xA1\xE3\x80\x82");  // as UTF-8
  ASSERT_TRUE(followed);
  EXPECT_EQ(started, "sample:\xA4\xA4.htm");
  EXPECT_EQ(body, "middle");
}

// The desktop's handler of web addresses is a program of the test's own, which writes each
// address it is given on a line of its own.
class NewWindowTest : public WebBrowserTest {
 protected:
  void SetUp() override {
    WebBrowserTest::SetUp();
    // The space in the name is deliberate: the command in the desktop entry has to be quoted for
    // the program to start.
    handler_ = testsupport::TestDir() + "/record address";
    // Appends to a file next to the script, named after it with ".out", so that the addresses stay
    // in the order of their arrival and repeated ones are not lost.
    testsupport::WriteFile(handler_, "#!/bin/sh\nprintf '%s\\n' \"$1\" >> \"$0.out\"\n");
    chmod(handler_.c_str(), 0755);
    // The entry describes the recorder, with %u standing for the address. The list below makes it
    // the default for http, https and mailto, the three schemes that the control hands to the
    // desktop.
    testsupport::WriteFile(testsupport::TestDir() + "/data/applications/recorder.desktop",
                           "[Desktop Entry]\nType=Application\nName=Recorder\nExec=\"" + handler_ + "\" %u\n");
    testsupport::WriteFile(testsupport::TestDir() + "/config/mimeapps.list",
                           "[Default Applications]\nx-scheme-handler/http=recorder.desktop\n"
                           "x-scheme-handler/https=recorder.desktop\nx-scheme-handler/mailto=recorder.desktop\n");
    Files()["links.htm"] =
        "<html><body>"
        "<a id=web target=_blank href='https://example.com/a%20b?x=1#f'>web</a>"
        "<a id=plain target=_blank href='http://example.org/'>plain</a>"
        "<a id=mail target=_blank href='mailto:someone@example.com?subject=Hi'>mail</a>"
        "<a id=own target=_blank href='other.htm'>own</a>"
        "</body></html>";
  }
  // A click on the link of that id, with the mouse, as a person makes it.
  void Click(const std::string& id) {
    // Asks the page for the middle of the link. These are page coordinates, used as widget
    // coordinates below, which fits as long as the page is at its default zoom.
    const QStringList at = QString::fromStdString(Js("var r = document.getElementById('" + id +
                                                     "').getBoundingClientRect(); (r.left + r.width / 2) + ' ' + "
                                                     "(r.top + r.height / 2)"))
                               .split(' ');
    // The engine takes its input in a child widget, which the view names as its focus proxy; mouse
    // events sent to the view itself would not reach the page.
    QWidget* target = browser_->View()->focusProxy();
    ASSERT_TRUE(target && at.size() == 2) << id;
    const QPointF pos(at[0].toDouble(), at[1].toDouble());
    QMouseEvent press(QEvent::MouseButtonPress, pos, target->mapToGlobal(pos), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QApplication::sendEvent(target, &press);
    // The button released is named as the cause, while the set of buttons still held is empty, as
    // it is after a real click.
    QMouseEvent release(QEvent::MouseButtonRelease, pos, target->mapToGlobal(pos), Qt::LeftButton, Qt::NoButton,
                        Qt::NoModifier);
    QApplication::sendEvent(target, &release);
  }
  // The addresses that the handler has been given, once it has been given count of them.
  std::string Opened(size_t count) {
    const std::string out = handler_ + ".out";
    auto lines = [&] {
      // The file does not exist until the first address has arrived, which counts as no lines.
      std::string text = std::ifstream(out).good() ? testsupport::ReadFile(out) : "";
      return std::make_pair(size_t(std::count(text.begin(), text.end(), '\n')), text);
    };
    // Counts line ends, so a line still being written is not taken as complete. When the time runs
    // out the text is returned as it is, and the caller's comparison shows what was missing.
    testsupport::WaitUntil([&] { return lines().first >= count; }, 10000);
    return lines().second;
  }
  // The full path of the recorder script; its log is this path with ".out" added.
  std::string handler_;
};

TEST_F(NewWindowTest, WebAddressesGoToTheDesktopsHandler) {
  ASSERT_TRUE(Load("Sample:links.htm"));
  events_.clear();
  struct Case {
    const char *link, *script;
    const char* address;
  } cases[] = {
      {"web", nullptr, "https://example.com/a%20b?x=1#f"},
      {"plain", nullptr, "http://example.org/"},
      {"mail", nullptr, "mailto:someone@example.com?subject=Hi"},
      {nullptr, "window.open('https://example.com/opened')", "https://example.com/opened"},
      // A window opened empty tells its address when it is sent somewhere.
      {nullptr, "window.open('', 'later').location = 'https://example.com/later'", "https://example.com/later"},
  };
  std::string expected;
  size_t count = 0;
  // The log grows from row to row and is compared as a whole, so an address opened twice, out of
  // order or in another form shows at once.
  for (const Case& c : cases) {
    if (c.link) Click(c.link);
    // The closing 0 is the script's result, in place of the window object that window.open gives.
    if (c.script) Js(std::string(c.script) + "; 0");
    expected += std::string(c.address) + "\n";
    EXPECT_EQ(Opened(++count), expected) << c.address;
  }
  EXPECT_EQ(Kinds(), "");  // the view itself went nowhere
  EXPECT_EQ(browser_->LocationURL(), "sample:links.htm");
}

TEST_F(NewWindowTest, OwnAddressesOpenInTheViewThroughBeforeNavigate) {
  const std::string file = testsupport::WriteFile(testsupport::TestDir() + "/local page.htm",
                                                  "<html><body>Local page</body></html>");
  // The file's name holds a space, which the control reports as %20. The expected text is made in
  // the same form, as it is compared with events and location alike.
  const std::string fileUrl =
      QUrl::fromLocalFile(QString::fromStdString(file)).toString(QUrl::EncodeSpaces).toStdString();
  struct Case {
    std::string link, script, url, text;
  } cases[] = {
      {"own", "", "sample:other.htm", "Other page"},
      {"", "window.open('Sample:pages/intro.htm')", "sample:pages/intro.htm", "Intro text"},
      {"", "window.open('" + fileUrl + "')", fileUrl, "Local page"},
  };
  for (const Case& c : cases) {
    ASSERT_TRUE(Load("Sample:links.htm"));
    events_.clear();
    const int before = documents_;
    if (!c.link.empty()) Click(c.link);
    if (!c.script.empty()) Js(c.script + "; 0");
    ASSERT_TRUE(testsupport::WaitUntil([&] { return documents_ > before; })) << c.url;
    // Exactly one navigation of the view: the new window refuses its own first navigation without
    // an event and hands the address to the control, which then goes there through Navigate.
    EXPECT_EQ(Kinds(), "before " + c.url + "\nnavigate " + c.url + "\ndocument " + c.url + "\n");
    EXPECT_EQ(browser_->LocationURL(), c.url);
    EXPECT_NE(Js("document.body.innerText").find(c.text), std::string::npos) << c.url;
  }

  // Cancelled in before-navigate, it goes nowhere.
  ASSERT_TRUE(Load("Sample:links.htm"));
  events_.clear();
  cancelUrl_ = "sample:other.htm";
  Click("own");
  ASSERT_TRUE(testsupport::WaitUntil([&] { return !events_.empty(); }));
  // A web address opened afterwards reaches the handler alone: nothing went there before it.
  Js("window.open('https://example.com/after'); 0");
  EXPECT_EQ(Opened(1), "https://example.com/after\n");
  EXPECT_EQ(Kinds(), "before sample:other.htm\n");
  EXPECT_EQ(browser_->LocationURL(), "sample:links.htm");
}

TEST_F(NewWindowTest, WindowsOfOtherAddressesOpenNothing) {
  ASSERT_TRUE(Load("Sample:links.htm"));
  events_.clear();
  // An empty window that a script writes into, a script address, a data address.
  Js("var w = window.open(''); w.document.write('<p>written</p>'); w.close(); 0");
  Js("window.open('javascript:void(0)'); 0");
  Js("window.open('data:text/html,<p>data</p>'); 0");
  Js("window.open('https://example.com/last'); 0");
  // The last window serves as a marker. Waiting for its address gives the earlier windows time to
  // act, and the log must then hold this address and no other.
  EXPECT_EQ(Opened(1), "https://example.com/last\n");
  EXPECT_EQ(Kinds(), "");
  EXPECT_EQ(browser_->LocationURL(), "sample:links.htm");
  // The word is the text of the first link, so the page with the links is still the one shown.
  EXPECT_NE(Js("document.body.innerText").find("web"), std::string::npos);
}

}  // namespace
