// The WebBrowser control: one engine view, navigation and history, the three navigation
// events, and every namespace of the URL moniker session served through its protocol objects.
#pragma once

#include <QWidget>

#include <functional>
#include <string>

#include "platform/com/objbase.h"

class QWebEngineView;
class QWebEnginePage;
class QWebEngineProfile;
class QWebEngineLoadingInfo;

namespace browser {

class NamespaceHandler;

class WebBrowser : public QWidget {
  Q_OBJECT

 public:
  explicit WebBrowser(QWidget* parent = nullptr);
  ~WebBrowser() override;

  // Starts a navigation to a URL or a path of this machine (8-bit text). Every navigation,
  // this one too, first raises OnBeforeNavigate2.
  void Navigate(const std::string& url);
  // The URL of the document shown, as the engine reports it; empty before the first one.
  std::string LocationURL() const;

  // The control's own identity: the pDisp of the events of the top-level document.
  // Events of frames carry another one.
  IDispatch* ControlInterface();

  // Event handlers; url is 8-bit text. Setting cancel to true in OnBeforeNavigate2 stops the
  // navigation. When the top-level document has loaded, OnNavigateComplete2 and then
  // OnDocumentComplete run; a navigation that OnNavigateComplete2 replaces by a new one
  // gets no OnDocumentComplete.
  std::function<void(IDispatch* pDisp, const std::string& url, bool& cancel)> OnBeforeNavigate2;
  std::function<void(IDispatch* pDisp, const std::string& url)> OnNavigateComplete2;
  std::function<void(IDispatch* pDisp, const std::string& url)> OnDocumentComplete;

  QWebEngineView* View() const { return view_; }

 private:
  class Page;
  class Identity;
  bool AcceptNavigation(const QUrl& url, bool isMainFrame);
  void LoadingChanged(const QWebEngineLoadingInfo& info);

  QWebEngineProfile* profile_ = nullptr;
  NamespaceHandler* handler_ = nullptr;
  Page* page_ = nullptr;
  QWebEngineView* view_ = nullptr;
  Identity* top_ = nullptr;
  Identity* frame_ = nullptr;
  QString location_;
  unsigned navigations_ = 0;  // navigations asked for by Navigate
};

}  // namespace browser
