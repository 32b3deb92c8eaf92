// The browser component of the viewer's main window: the WebBrowser control with print
// options, host UI options and the navigation events of the class library's style.
#pragma once

#include <functional>

#include "Controls.h"
#include "SysUtils.h"
#include "platform/browser/WebBrowser.h"
#include "platform/com/objbase.h"

enum OLECMDID { OLECMDID_PRINT = 6, OLECMDID_ZOOM = 19, OLECMDID_GETZOOMRANGE = 20 };
enum OLECMDEXECOPT {
  OLECMDEXECOPT_DODEFAULT = 0,
  OLECMDEXECOPT_PROMPTUSER = 1,
  OLECMDEXECOPT_DONTPROMPTUSER = 2,
  OLECMDEXECOPT_SHOWHELP = 3
};
constexpr HRESULT OLECMDERR_E_NOTSUPPORTED = MakeHResult(0x80040100);
constexpr HRESULT OLECMDERR_E_DISABLED = MakeHResult(0x80040101);
constexpr HRESULT OLECMDERR_E_CANCELED = MakeHResult(0x80040103);

enum TPrintOrientation { poPortrait, poLandscape };

struct TPrintMargins {
  double Left = 19.05, Top = 19.05, Right = 19.05, Bottom = 19.05;  // millimetres
};

struct TPrintOptions {
  AnsiString Header;                      // text on top of every page
  AnsiString HTMLHeader = "<HTML></HTML>";
  AnsiString Footer;                      // text at the foot of every page
  TPrintMargins Margins;
  TPrintOrientation Orientation = poPortrait;
};

enum TUserInterfaceOption { DIALOG, FLAT_SCROLLBAR };
// A set of host UI options: TUserInterfaceOptions() << FLAT_SCROLLBAR << DIALOG.
class TUserInterfaceOptions {
 public:
  TUserInterfaceOptions() = default;
  TUserInterfaceOptions operator<<(TUserInterfaceOption o) const { return TUserInterfaceOptions(bits_ | (1u << o)); }
  TUserInterfaceOptions operator>>(TUserInterfaceOption o) const { return TUserInterfaceOptions(bits_ & ~(1u << o)); }
  bool Contains(TUserInterfaceOption o) const { return bits_ & (1u << o); }
  bool operator==(const TUserInterfaceOptions&) const = default;

 private:
  explicit TUserInterfaceOptions(unsigned bits) : bits_(bits) {}
  unsigned bits_ = 0;
};

// Kept for the form's settings; the engine always loads pictures, videos and sounds.
enum TDownloadControlOption { DLCTL_DLIMAGES, DLCTL_VIDEOS, DLCTL_BGSOUNDS };
class TDownloadControlOptions {
 public:
  TDownloadControlOptions() = default;
  TDownloadControlOptions operator<<(TDownloadControlOption o) const { return TDownloadControlOptions(bits_ | (1u << o)); }
  TDownloadControlOptions operator>>(TDownloadControlOption o) const { return TDownloadControlOptions(bits_ & ~(1u << o)); }
  bool Contains(TDownloadControlOption o) const { return bits_ & (1u << o); }
  bool operator==(const TDownloadControlOptions&) const = default;

 private:
  explicit TDownloadControlOptions(unsigned bits) : bits_(bits) {}
  unsigned bits_ = 0;
};

using TBeforeNavigate2Event =
    std::function<void(TObject* Sender, IDispatch* pDisp, const AnsiString& URL, bool& Cancel)>;
using TNavigateComplete2Event = std::function<void(TObject* Sender, IDispatch* pDisp, const AnsiString& URL)>;
using TDocumentCompleteEvent = std::function<void(TObject* Sender, IDispatch* pDisp, const AnsiString& URL)>;

class TEmbeddedWB : public TWinControl {
 public:
  explicit TEmbeddedWB(TComponent* AOwner);

  TPrintOptions PrintOptions;
  // Assigning the set hands it to the control.
  TProperty<TUserInterfaceOptions> UserInterfaceOptions;
  TDownloadControlOptions DownloadOptions = TDownloadControlOptions() << DLCTL_DLIMAGES << DLCTL_VIDEOS << DLCTL_BGSOUNDS;
  TProperty<AnsiString> UserAgent;
  bool ReplaceCaption = false;  // kept for the form's settings: no caption is replaced here
  bool EnableDDE = false;       // kept for the form's settings: there is no DDE here

  // Handlers run as the class library runs event handlers: an error that leaves one is
  // shown in the application's error box.
  TBeforeNavigate2Event OnBeforeNavigate2;
  TNavigateComplete2Event OnNavigateComplete2;
  TDocumentCompleteEvent OnDocumentComplete;

  // Navigation without flags, target frame, post data or headers.
  void Navigate(const AnsiString& URL);
  AnsiString LocationURL() const;
  // The document shown (it offers IPersistStreamInit); null while there is none.
  ComPtr<IDispatch> Document() const;
  // The control's own interface: the pDisp of the top-level document's events.
  IDispatch* ControlInterface() const;

  // Raise EOleError when the control fails (no page to go back or forward to).
  void GoBack();
  void GoForward();
  void Stop();

  // The document's commands; they do nothing while no document is shown. OLECMDID_PRINT
  // prints with the print options (the print dialog first with OLECMDEXECOPT_PROMPTUSER);
  // OLECMDID_ZOOM sets the text size from *pvaIn when given and answers it in *pvaOut;
  // OLECMDID_GETZOOMRANGE answers the range, low in the low word, high in the high word.
  HRESULT ExecWB(OLECMDID cmdID, OLECMDEXECOPT cmdexecopt, const int* pvaIn = nullptr, int* pvaOut = nullptr);
  // The text size, set clamped to the range; 0 while no document is shown.
  TProperty<int> Zoom;
  int ZoomRangeLow();
  int ZoomRangeHigh();
  // The browser's find dialog.
  void ShowFindDialog();

  browser::WebBrowser* Control() const { return browser_; }

 private:
  void SetUserInterfaceOptions(const TUserInterfaceOptions& options);

  browser::WebBrowser* browser_;
  TUserInterfaceOptions uiOptions_;
};
