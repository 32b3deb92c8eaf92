/*
 * Wraps the browser widget as a control of the class library. Browser callbacks are passed on to
 * the component's own events, and property writes become calls on the browser. Zoom, its range and
 * printing all go through ExecWB, which refuses every command until a document is shown. History
 * and stop calls turn failed results into exceptions, while ExecWB hands its result code back.
 */
#include "EmbeddedWB.h"

#include <algorithm>

namespace {

// The control's failures, as the class library reports a failed COM call.
void OleCheck(HRESULT hr) {
  if (FAILED(hr)) throw EOleError("Unspecified error");
}

}  // namespace

// The base class owns the new widget; browser_ is just a typed pointer to it. The property
// accessors read browser_ when called, so it may be initialised after them.
TEmbeddedWB::TEmbeddedWB(TComponent* AOwner)
    : TWinControl(AOwner, new browser::WebBrowser),
      UserInterfaceOptions([this] { return uiOptions_; },
                           [this](const TUserInterfaceOptions& o) { SetUserInterfaceOptions(o); }),
      UserAgent([this] { return browser_->UserAgent(); }, [this](const AnsiString& a) { browser_->SetUserAgent(a); }),
      Zoom(
          [this] {
            int size = 0;
            ExecWB(OLECMDID_ZOOM, OLECMDEXECOPT_DONTPROMPTUSER, nullptr, &size);
            return size;
          },
          [this](int size) {
            // With a range of 0 to 4, 5 becomes 4 and -1 becomes 0. Without a document both limits
            // are 0 and ExecWB then refuses the write.
            size = std::clamp(size, ZoomRangeLow(), ZoomRangeHigh());
            ExecWB(OLECMDID_ZOOM, OLECMDEXECOPT_DONTPROMPTUSER, &size, nullptr);
          }),
      browser_(static_cast<browser::WebBrowser*>(Widget())) {
  browser_->OnBeforeNavigate2 = [this](IDispatch* pDisp, const std::string& url, bool& cancel) {
    // The handler is looked up at each event, so it can be assigned or replaced at any time.
    // cancel is passed by reference, which carries the handler's decision back to the browser.
    if (OnBeforeNavigate2) DispatchEvent([&] { OnBeforeNavigate2(this, pDisp, url, cancel); });
  };
  browser_->OnNavigateComplete2 = [this](IDispatch* pDisp, const std::string& url) {
    if (OnNavigateComplete2) DispatchEvent([&] { OnNavigateComplete2(this, pDisp, url); });
  };
  browser_->OnDocumentComplete = [this](IDispatch* pDisp, const std::string& url) {
    if (OnDocumentComplete) DispatchEvent([&] { OnDocumentComplete(this, pDisp, url); });
  };
}

void TEmbeddedWB::Navigate(const AnsiString& URL) { browser_->Navigate(URL); }
AnsiString TEmbeddedWB::LocationURL() const { return browser_->LocationURL(); }
ComPtr<IDispatch> TEmbeddedWB::Document() const { return browser_->Document(); }
IDispatch* TEmbeddedWB::ControlInterface() const { return browser_->ControlInterface(); }

void TEmbeddedWB::GoBack() { OleCheck(browser_->GoBack()); }
void TEmbeddedWB::GoForward() { OleCheck(browser_->GoForward()); }
void TEmbeddedWB::Stop() { OleCheck(browser_->Stop()); }

HRESULT TEmbeddedWB::ExecWB(OLECMDID cmdID, OLECMDEXECOPT cmdexecopt, const int* pvaIn, int* pvaOut) {
  if (!browser_->HasDocument()) {
    // Callers that ignore the result, such as the Zoom getter, still read a defined 0.
    if (pvaOut) *pvaOut = 0;
    return OLECMDERR_E_DISABLED;
  }
  switch (cmdID) {
    case OLECMDID_PRINT: {
      browser::PrintSettings s;
      s.header = PrintOptions.Header;
      s.footer = PrintOptions.Footer;
      s.marginLeft = PrintOptions.Margins.Left;
      s.marginTop = PrintOptions.Margins.Top;
      s.marginRight = PrintOptions.Margins.Right;
      s.marginBottom = PrintOptions.Margins.Bottom;
      s.landscape = PrintOptions.Orientation == poLandscape;
      HRESULT hr = browser_->Print(cmdexecopt == OLECMDEXECOPT_PROMPTUSER, s);
      // A print given up midway gets its own code, so callers can tell it from a failure.
      return hr == E_ABORT ? OLECMDERR_E_CANCELED : hr;
    }
    case OLECMDID_ZOOM:
      // Setting comes before reading, so a caller passing both pointers gets the size now in
      // force.
      if (pvaIn) browser_->SetTextSize(*pvaIn);
      if (pvaOut) *pvaOut = browser_->TextSize();
      return S_OK;
    case OLECMDID_GETZOOMRANGE: {
      int low = 0, high = 0;
      browser_->TextSizeRange(low, high);
      // Low 0 and high 4 pack into 4 << 16, that is 0x40000.
      if (pvaOut) *pvaOut = (low & 0xFFFF) | (high << 16);
      return S_OK;
    }
  }
  return OLECMDERR_E_NOTSUPPORTED;
}

int TEmbeddedWB::ZoomRangeLow() {
  int range = 0;
  ExecWB(OLECMDID_GETZOOMRANGE, OLECMDEXECOPT_DONTPROMPTUSER, nullptr, &range);
  // The 16-bit cast restores the sign: a low word of 0xFFFF reads as -1.
  return std::int16_t(range & 0xFFFF);
}

int TEmbeddedWB::ZoomRangeHigh() {
  int range = 0;
  ExecWB(OLECMDID_GETZOOMRANGE, OLECMDEXECOPT_DONTPROMPTUSER, nullptr, &range);
  return std::int16_t(range >> 16);
}

void TEmbeddedWB::ShowFindDialog() {
  if (browser_->HasDocument()) browser_->ShowFindDialog();
}

void TEmbeddedWB::SetUserInterfaceOptions(const TUserInterfaceOptions& options) {
  uiOptions_ = options;
  // Flags are built from zero each time, so an option missing from the new set is switched off.
  DWORD flags = 0;
  if (options.Contains(DIALOG)) flags |= DOCHOSTUIFLAG_DIALOG;
  if (options.Contains(FLAT_SCROLLBAR)) flags |= DOCHOSTUIFLAG_FLAT_SCROLLBAR;
  browser_->SetHostUIFlags(flags);
}
