#include "WebBrowser.h"

#include <algorithm>
#include <memory>
#include <optional>

#include <QEventLoop>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QPageLayout>
#include <QPointer>
#include <QPrintDialog>
#include <QPrinter>
#include <QTimer>
#include <QVBoxLayout>
#include <QWebEngineHistory>
#include <QWebEngineLoadingInfo>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>
#include <QWebEngineSettings>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineView>

#include "FindDialog.h"
#include "engine.h"
#include "pagefetch.h"
#include "platform/win/codepage.h"
#include "platform/win/shell.h"
#include "protocolhandler.h"

namespace browser {

// A plain identity object; the control owns it, so references do not end it.
class WebBrowser::Identity final : public com::Unowned<IDispatch> {};

// A window that a page asks for (a link's target, window.open). The engine tells its address
// only with the window's first navigation: this page takes that navigation, hands the address
// to the control and goes. An empty window stays, unseen, until it is sent somewhere or closed.
class WebBrowser::NewWindow final : public QWebEnginePage {
 public:
  explicit NewWindow(WebBrowser* owner);

 protected:
  bool acceptNavigationRequest(const QUrl& url, NavigationType, bool isMainFrame) override {
    if (!isMainFrame || url.scheme() == "about") return true;
    // Handled once the engine is done asking.
    QTimer::singleShot(0, owner_, [owner = owner_, url] { owner->OpenNewWindow(url); });
    deleteLater();
    return false;
  }
  void javaScriptConsoleMessage(JavaScriptConsoleMessageLevel, const QString&, int, const QString&) override {}

 private:
  WebBrowser* owner_;
};

class WebBrowser::Page final : public QWebEnginePage {
 public:
  Page(QWebEngineProfile* profile, WebBrowser* owner) : QWebEnginePage(profile, owner), owner_(owner) {}

 protected:
  bool acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame) override {
    if (type == NavigationTypeRedirect) return true;  // the navigation itself was asked about
    return owner_->AcceptNavigation(url, isMainFrame);
  }
  QWebEnginePage* createWindow(WebWindowType) override { return new NewWindow(owner_); }
  void javaScriptConsoleMessage(JavaScriptConsoleMessageLevel, const QString&, int, const QString&) override {}

 private:
  WebBrowser* owner_;
};

// A child of the control's page, so that it goes before the profile.
WebBrowser::NewWindow::NewWindow(WebBrowser* owner) : QWebEnginePage(owner->profile_, owner->page_), owner_(owner) {
  connect(this, &QWebEnginePage::windowCloseRequested, this, &QObject::deleteLater);
}

WebBrowser::WebBrowser(QWidget* parent) : QWidget(parent) {
  top_ = new Identity;
  frame_ = new Identity;
  profile_ = new QWebEngineProfile(this);  // off the record: nothing is kept on disk
  // A page that declares no character set is written in the system's code page (the engine
  // knows the C run time's names of the usual ones); its own guess from the bytes may win.
  profile_->settings()->setDefaultTextEncoding(QString::fromLatin1(win::AnsiCodePageName()));
  handler_ = new NamespaceHandler(this);
  for (const std::string& name : DeclaredNamespaces())
    profile_->installUrlSchemeHandler(QByteArray::fromStdString(name).toLower(), handler_);
  profile_->scripts()->insert(NamespaceFetchScript());
  page_ = new Page(profile_, this);
  view_ = new QWebEngineView(this);
  view_->setPage(page_);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(view_);
  // The engine makes its render widget when the page is initialised, which it does by itself
  // only in the first pass of the event loop; a window already shown is then made anew for
  // it (a new native window, stacked over the boxes open above it). Asked for now, it stands
  // before the window is first shown. No navigation comes of it.
  page_->runJavaScript(QString(), QWebEngineScript::ApplicationWorld);
  // The engine answers nothing (document source, scripts) to a loop nested inside the
  // delivery of one of its own signals, and the handlers wait for such answers: the events
  // are raised from a timer instead.
  connect(page_, &QWebEnginePage::loadingChanged, this, [this](const QWebEngineLoadingInfo& info) {
    QTimer::singleShot(1, this, [this, info] { LoadingChanged(info); });
  });
  // The engine reports the top-level URL when the navigation commits, before the new page's
  // frames ask to navigate: they must find the new page shown, not the one before.
  connect(page_, &QWebEnginePage::urlChanged, this, [this](const QUrl& url) {
    location_ = ReportedUrl(url);
    shown_ = url.adjusted(QUrl::RemoveFragment);
    handler_->Keep(shown_);
  });
}

WebBrowser::~WebBrowser() {
  delete find_;
  delete printer_;
  // The page must go before its profile.
  delete view_;
  delete page_;
  delete profile_;
  delete top_;
  delete frame_;
}

void WebBrowser::Navigate(const std::string& url) {
  ++navigations_;
  page_->load(EngineUrl(win::AnsiToQString(url)));
}


std::string WebBrowser::LocationURL() const { return win::QStringToAnsi(location_); }

IDispatch* WebBrowser::ControlInterface() { return top_; }

bool WebBrowser::AcceptNavigation(const QUrl& url, bool isMainFrame) {
  bool cancel = false;
  if (OnBeforeNavigate2)
    OnBeforeNavigate2(isMainFrame ? top_ : frame_, win::QStringToAnsi(ReportedUrl(url)), cancel);
  return !cancel;
}

// Web addresses open in the user's browser, the desktop's handler of their scheme; the
// namespaces and local files in this view, like any navigation; other addresses (data, blob,
// schemes of nobody's) open nothing.
void WebBrowser::OpenNewWindow(const QUrl& url) {
  const QString scheme = url.scheme().toLower();
  if (scheme == "http" || scheme == "https" || scheme == "mailto")
    ShellExecuteA(nullptr, "open", url.toEncoded().constData(), nullptr, nullptr, SW_SHOWNORMAL);
  else if (scheme == "file" || IsDeclaredNamespace(scheme))
    Navigate(win::QStringToAnsi(ReportedUrl(url)));
}

void WebBrowser::LoadingChanged(const QWebEngineLoadingInfo& info) {
  using S = QWebEngineLoadingInfo::LoadStatus;
  if (info.status() != S::LoadSucceededStatus && info.status() != S::LoadFailedStatus) return;
  SetTextSize(textSize_);
  const std::string url = win::QStringToAnsi(ReportedUrl(info.url()));
  const unsigned before = navigations_;
  if (OnNavigateComplete2) OnNavigateComplete2(top_, url);
  if (navigations_ != before) return;  // replaced by a new navigation
  if (OnDocumentComplete) OnDocumentComplete(top_, url);
}

}  // namespace browser

namespace browser {

namespace {

// Runs the event loop until done() or the time is up; the engine answers asynchronously.
void WaitFor(const std::function<bool()>& done, int ms = 20000) {
  QEventLoop loop;
  QTimer poll;
  QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
    if (done()) loop.quit();
  });
  poll.start(5);
  QTimer::singleShot(ms, &loop, &QEventLoop::quit);
  if (!done()) loop.exec();
}

QString JsArgs(const QStringList& args) {
  QJsonArray a;
  for (const QString& s : args) a.append(s);
  QString text = QString::fromUtf8(QJsonDocument(a).toJson(QJsonDocument::Compact));
  return text.mid(1, text.size() - 2);
}

const double kZoom[] = {0.75, 0.9, 1.0, 1.2, 1.5};

const char kNoSelectScript[] = R"((function(on) {
  var e = document.getElementById('__no_select');
  if (on && !e) {
    e = document.createElement('style');
    e.id = '__no_select';
    e.textContent = '* { -webkit-user-select: none !important; user-select: none !important; }';
    (document.head || document.documentElement).appendChild(e);
  } else if (!on && e) {
    e.remove();
  }
}))";

}  // namespace

// The document object: its identity, and its source through IPersistStreamInit.
class WebBrowser::DocumentObject final
    : public com::RefCounted<DocumentObject, IDispatch, IPersistStreamInit> {
 public:
  explicit DocumentObject(WebBrowser* browser) : browser_(browser) {}

  HRESULT GetClassID(CLSID*) override { return E_NOTIMPL; }
  HRESULT IsDirty() override { return S_FALSE; }
  HRESULT Load(IStream*) override { return E_NOTIMPL; }
  HRESULT Save(IStream* pStm, BOOL) override {
    if (!pStm) return E_POINTER;
    std::string source;
    if (!browser_ || !browser_->DocumentSource(source)) return E_FAIL;
    ULONG written = 0;
    HRESULT hr = pStm->Write(source.data(), ULONG(source.size()), &written);
    return FAILED(hr) ? hr : S_OK;
  }
  HRESULT GetSizeMax(ULARGE_INTEGER*) override { return E_NOTIMPL; }
  HRESULT InitNew() override { return E_NOTIMPL; }

 private:
  QPointer<WebBrowser> browser_;
};

HRESULT WebBrowser::GoBack() {
  if (!page_->history()->canGoBack()) return E_FAIL;
  page_->history()->back();
  return S_OK;
}

HRESULT WebBrowser::GoForward() {
  if (!page_->history()->canGoForward()) return E_FAIL;
  page_->history()->forward();
  return S_OK;
}

HRESULT WebBrowser::Stop() {
  page_->triggerAction(QWebEnginePage::Stop);
  return S_OK;
}

ComPtr<IDispatch> WebBrowser::Document() {
  if (!HasDocument()) return {};
  return ComPtr<IDispatch>::Attach(new DocumentObject(this));
}

// What was loaded, not the live document re-serialised: scripts may have changed that, and
// its text would come back in another encoding.
bool WebBrowser::DocumentSource(std::string& source) {
  if (!HasDocument()) return false;
  std::optional<QByteArray> loaded;
  if (shown_.isLocalFile()) {
    QFile file(shown_.toLocalFile());
    if (file.open(QIODevice::ReadOnly)) loaded = file.readAll();
  } else {
    loaded = handler_->Delivered(shown_);
  }
  if (!loaded) return false;
  source.assign(loaded->constData(), size_t(loaded->size()));
  return true;
}

QVariant WebBrowser::RunScript(const QString& script) {
  auto done = std::make_shared<bool>(false);
  auto result = std::make_shared<QVariant>();
  page_->runJavaScript(script, QWebEngineScript::ApplicationWorld, [done, result](const QVariant& v) {
    *result = v;
    *done = true;
  });
  WaitFor([done] { return *done; });
  return *result;
}

QPrinter& WebBrowser::Printer() {
  if (!printer_) printer_ = new QPrinter(QPrinter::HighResolution);
  return *printer_;
}

HRESULT WebBrowser::Print(bool promptUser, const PrintSettings& settings) {
  if (!HasDocument()) return E_FAIL;
  QPrinter& printer = Printer();
  printer.setPageLayout(QPageLayout(printer.pageLayout().pageSize(),
                                    settings.landscape ? QPageLayout::Landscape : QPageLayout::Portrait,
                                    QMarginsF(settings.marginLeft, settings.marginTop, settings.marginRight,
                                              settings.marginBottom),
                                    QPageLayout::Millimeter));
  if (promptUser) {
    QPrintDialog dialog(&printer, this);
    if (dialog.exec() != QDialog::Accepted) return E_ABORT;
  }

  // Header and footer as elements that the engine repeats on every printed page.
  QString header = win::AnsiToQString(settings.header);
  if (header.compare("<HTML></HTML>", Qt::CaseInsensitive) == 0) header.clear();
  RunScript(QString(R"((function(h, f) {
    var s = document.createElement('style');
    s.id = '__print_style';
    s.textContent = '@media screen { .__print_hf { display: none; } }' +
      '@media print { .__print_hf { position: fixed; left: 0; right: 0; font: 9pt sans-serif; color: #000;' +
      ' white-space: pre; } #__print_h { top: 0; } #__print_f { bottom: 0; } }';
    var root = document.body || document.documentElement;
    root.appendChild(s);
    [['__print_h', h], ['__print_f', f]].forEach(function(p) {
      if (!p[1]) return;
      var d = document.createElement('div');
      d.id = p[0];
      d.className = '__print_hf';
      d.textContent = p[1];
      root.appendChild(d);
    });
  }))").append("(" + JsArgs({header, win::AnsiToQString(settings.footer)}) + ")"));

  auto done = std::make_shared<bool>(false);
  auto ok = std::make_shared<bool>(false);
  QMetaObject::Connection c;
  if (printer.outputFormat() == QPrinter::PdfFormat && !printer.outputFileName().isEmpty()) {
    c = connect(page_, &QWebEnginePage::pdfPrintingFinished, this, [done, ok](const QString&, bool success) {
      *ok = success;
      *done = true;
    });
    page_->printToPdf(printer.outputFileName(), printer.pageLayout());
  } else {
    c = connect(view_, &QWebEngineView::printFinished, this, [done, ok](bool success) {
      *ok = success;
      *done = true;
    });
    view_->print(&printer);
  }
  WaitFor([done] { return *done; }, 120000);
  disconnect(c);
  RunScript(R"((function() {
    ['__print_style', '__print_h', '__print_f'].forEach(function(id) {
      var e = document.getElementById(id);
      if (e) e.remove();
    });
  })())");
  return *ok ? S_OK : E_FAIL;
}

void WebBrowser::ShowFindDialog() {
  if (!find_) find_ = new FindDialog(this);
  find_->show();
  find_->raise();
  find_->activateWindow();
}

bool WebBrowser::FindNext(const std::string& text, bool wholeWord, bool matchCase, bool up) {
  if (!HasDocument() || text.empty()) return false;
  QVariant found = RunScript(QString(R"((function(t, cs, back, whole) {
    function wordChar(c) { return !!c && /[\p{L}\p{N}_]/u.test(c); }
    for (var i = 0; i < 10000; ++i) {
      if (!window.find(t, cs, back, false, false, false, false)) return false;
      if (!whole) return true;
      var r = window.getSelection().getRangeAt(0);
      var before = r.startContainer.nodeType == 3 ? r.startContainer.data.charAt(r.startOffset - 1) : '';
      var after = r.endContainer.nodeType == 3 ? r.endContainer.data.charAt(r.endOffset) : '';
      if (!wordChar(before) && !wordChar(after)) return true;
    }
    return false;
  }))") + "(" + JsArgs({win::AnsiToQString(text)}) + (matchCase ? ", true" : ", false") +
                               (up ? ", true" : ", false") + (wholeWord ? ", true" : ", false") + ")");
  return found.toBool();
}

int WebBrowser::TextSize() const { return HasDocument() ? textSize_ : 0; }

void WebBrowser::SetTextSize(int size) {
  if (!HasDocument()) return;
  int low, high;
  TextSizeRange(low, high);
  textSize_ = std::clamp(size, low, high);
  page_->setZoomFactor(kZoom[textSize_]);
}

void WebBrowser::TextSizeRange(int& low, int& high) const {
  low = 0;
  high = HasDocument() ? 4 : 0;
}

void WebBrowser::SetHostUIFlags(DWORD flags) {
  hostFlags_ = flags;
  ApplySelectionRule();
}

void WebBrowser::ApplySelectionRule() {
  const bool on = hostFlags_ & DOCHOSTUIFLAG_DIALOG;
  const QString call = QString(kNoSelectScript) + (on ? "(true)" : "(false)");
  QWebEngineScriptCollection& scripts = page_->scripts();
  for (const QWebEngineScript& s : scripts.find("no-select")) scripts.remove(s);
  if (on) {
    QWebEngineScript script;
    script.setName("no-select");
    script.setSourceCode(call);
    script.setInjectionPoint(QWebEngineScript::DocumentReady);
    script.setWorldId(QWebEngineScript::ApplicationWorld);
    script.setRunsOnSubFrames(true);
    scripts.insert(script);
  }
  if (HasDocument()) RunScript(call);
}

std::string WebBrowser::UserAgent() const { return win::QStringToAnsi(profile_->httpUserAgent()); }

void WebBrowser::SetUserAgent(const std::string& agent) { profile_->setHttpUserAgent(win::AnsiToQString(agent)); }

}  // namespace browser
