// The WebBrowser control: one engine view, navigation and history, the three navigation
// events, and every namespace of the URL moniker session served through its protocol objects.
#pragma once

#include <QUrl>
#include <QVariant>
#include <QWidget>

#include <functional>
#include <string>

#include "platform/com/objbase.h"

class QWebEngineView;
class QWebEnginePage;
class QWebEngineProfile;
class QWebEngineLoadingInfo;
class QPrinter;

// Host UI flags of the control (DOCHOSTUIFLAG_DIALOG: no text can be selected).
constexpr DWORD DOCHOSTUIFLAG_DIALOG = 0x00000001;
constexpr DWORD DOCHOSTUIFLAG_FLAT_SCROLLBAR = 0x00000080;

namespace browser {

class NamespaceHandler;
class FindDialog;

// How a document is printed: header and footer texts on every page, margins in millimetres.
struct PrintSettings {
  std::string header;  // an empty header, or an empty HTML document, prints none
  std::string footer;
  double marginLeft = 19.05, marginTop = 19.05, marginRight = 19.05, marginBottom = 19.05;
  bool landscape = false;
};

class WebBrowser : public QWidget {
  Q_OBJECT

 public:
  explicit WebBrowser(QWidget* parent = nullptr);
  ~WebBrowser() override;

  // Starts a navigation to a URL or a path of this machine (8-bit text). Every navigation,
  // this one too, first raises OnBeforeNavigate2.
  void Navigate(const std::string& url);
  // The URL of the document shown, as the engine reports it; empty before the first one.
  // It moves when a top-level navigation commits, before that page's frames navigate.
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

  // History and loading. GoBack and GoForward answer E_FAIL where there is no such entry.
  HRESULT GoBack();
  HRESULT GoForward();
  HRESULT Stop();

  // The document shown, offering IPersistStreamInit (Save writes its source); null until a
  // top-level navigation has committed.
  ComPtr<IDispatch> Document();
  bool HasDocument() const { return !location_.isEmpty(); }
  // The source of the document shown, the text as it was loaded: the bytes its namespace
  // delivered, or a local file's bytes, unconverted. Answers at once; false without a
  // document or where the text as loaded is not known (the engine's error pages).
  bool DocumentSource(std::string& source);

  // Printing of the document shown, on Printer(): without a dialog, or after the print
  // dialog (E_ABORT when the user cancels it). Nothing is printed without a document.
  HRESULT Print(bool promptUser, const PrintSettings& settings);
  QPrinter& Printer();  // the default printer, until a dialog or a caller changes it

  // The find dialog: find what, whole word, match case, up or down; modeless.
  void ShowFindDialog();
  FindDialog* FindDialogWidget() const { return find_; }
  // One step of the find dialog: answers whether a match was selected.
  bool FindNext(const std::string& text, bool wholeWord, bool matchCase, bool up);

  // Text size 0 to 4 (2 is the default), as page zoom steps around it. Without a document
  // the size is 0, its range 0 to 0, and setting it does nothing.
  int TextSize() const;
  void SetTextSize(int size);
  void TextSizeRange(int& low, int& high) const;

  DWORD HostUIFlags() const { return hostFlags_; }
  void SetHostUIFlags(DWORD flags);
  std::string UserAgent() const;
  void SetUserAgent(const std::string& agent);

  QWebEngineView* View() const { return view_; }

 private:
  class Page;
  class NewWindow;
  class Identity;
  class DocumentObject;
  bool AcceptNavigation(const QUrl& url, bool isMainFrame);
  void OpenNewWindow(const QUrl& url);
  void LoadingChanged(const QWebEngineLoadingInfo& info);
  QVariant RunScript(const QString& script);
  void ApplySelectionRule();

  QWebEngineProfile* profile_ = nullptr;
  NamespaceHandler* handler_ = nullptr;
  Page* page_ = nullptr;
  QWebEngineView* view_ = nullptr;
  Identity* top_ = nullptr;
  Identity* frame_ = nullptr;
  QString location_;
  QUrl shown_;  // the committed top-level URL as the engine has it, without its fragment
  unsigned navigations_ = 0;  // navigations asked for by Navigate
  int textSize_ = 2;
  DWORD hostFlags_ = 0;
  QPrinter* printer_ = nullptr;
  FindDialog* find_ = nullptr;
};

}  // namespace browser
