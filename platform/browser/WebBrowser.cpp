#include "WebBrowser.h"

#include <QVBoxLayout>
#include <QWebEngineLoadingInfo>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineView>

#include "engine.h"
#include "platform/win/codepage.h"
#include "protocolhandler.h"

namespace browser {

// A plain identity object; the control owns it, so references do not end it.
class WebBrowser::Identity final : public IDispatch {
 public:
  HRESULT QueryInterface(REFIID riid, void** ppv) override {
    if (!ppv) return E_POINTER;
    *ppv = com::FindInterface<IDispatch>(this, riid);
    return *ppv ? S_OK : E_NOINTERFACE;
  }
  ULONG AddRef() override { return 2; }
  ULONG Release() override { return 1; }
};

class WebBrowser::Page final : public QWebEnginePage {
 public:
  Page(QWebEngineProfile* profile, WebBrowser* owner) : QWebEnginePage(profile, owner), owner_(owner) {}

 protected:
  bool acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame) override {
    if (type == NavigationTypeRedirect) return true;  // the navigation itself was asked about
    return owner_->AcceptNavigation(url, isMainFrame);
  }
  void javaScriptConsoleMessage(JavaScriptConsoleMessageLevel, const QString&, int, const QString&) override {}

 private:
  WebBrowser* owner_;
};

WebBrowser::WebBrowser(QWidget* parent) : QWidget(parent) {
  top_ = new Identity;
  frame_ = new Identity;
  profile_ = new QWebEngineProfile(this);  // off the record: nothing is kept on disk
  handler_ = new NamespaceHandler(this);
  for (const std::string& name : DeclaredNamespaces())
    profile_->installUrlSchemeHandler(QByteArray::fromStdString(name).toLower(), handler_);
  page_ = new Page(profile_, this);
  view_ = new QWebEngineView(this);
  view_->setPage(page_);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(view_);
  connect(page_, &QWebEnginePage::loadingChanged, this, &WebBrowser::LoadingChanged);
}

WebBrowser::~WebBrowser() {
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

void WebBrowser::LoadingChanged(const QWebEngineLoadingInfo& info) {
  using S = QWebEngineLoadingInfo::LoadStatus;
  if (info.status() != S::LoadSucceededStatus && info.status() != S::LoadFailedStatus) return;
  location_ = ReportedUrl(info.url());
  const std::string url = win::QStringToAnsi(location_);
  const unsigned before = navigations_;
  if (OnNavigateComplete2) OnNavigateComplete2(top_, url);
  if (navigations_ != before) return;  // replaced by a new navigation
  if (OnDocumentComplete) OnDocumentComplete(top_, url);
}

}  // namespace browser
