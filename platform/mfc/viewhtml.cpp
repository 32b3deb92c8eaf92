// The HTML view: the browser control as the view's window, its navigations and history,
// its events as the view's virtual functions, and printing through ExecWB.
#include <QString>

#include "afxext.h"
#include "platform/browser/WebBrowser.h"
#include "platform/win/codepage.h"

IMPLEMENT_DYNCREATE(CHtmlView, CView)

BEGIN_MESSAGE_MAP(CHtmlView, CView)
ON_COMMAND(ID_FILE_PRINT, &CHtmlView::OnFilePrint)
END_MESSAGE_MAP()

CHtmlView::CHtmlView() = default;
CHtmlView::~CHtmlView() = default;

// CView::CreateInFrame calls this to get the view's widget. The control's callbacks are passed on
// to the virtual functions of the same names, which a derived view overrides.
QWidget* CHtmlView::CreateViewWidget(QWidget* parent) {
  auto* b = new browser::WebBrowser(parent);
  m_pBrowser = b;
  b->OnBeforeNavigate2 = [this](IDispatch*, const std::string& url, bool& cancel) {
    CByteArray posted;
    // The control's bool and the view's BOOL are converted both ways, so an override cancels the
    // navigation by setting its last argument to TRUE.
    BOOL stop = cancel ? TRUE : FALSE;
    OnBeforeNavigate2(url.c_str(), 0, "", posted, "", &stop);
    cancel = stop != FALSE;
  };
  b->OnNavigateComplete2 = [this](IDispatch*, const std::string& url) { OnNavigateComplete2(url.c_str()); };
  b->OnDocumentComplete = [this](IDispatch* disp, const std::string& url) {
    // Completion can also be reported for a frame inside the page; only the report that carries
    // the control's own interface counts as the whole document.
    if (m_pBrowser && disp == m_pBrowser->ControlInterface()) OnDocumentComplete(url.c_str());
  };
  return b;
}

void CHtmlView::Navigate2(LPCTSTR url, DWORD, LPCTSTR, LPCTSTR, LPVOID, DWORD) {
  if (m_pBrowser && url) m_pBrowser->Navigate(url);
}

HRESULT CHtmlView::GoBack() { return m_pBrowser ? m_pBrowser->GoBack() : E_FAIL; }
HRESULT CHtmlView::GoForward() { return m_pBrowser ? m_pBrowser->GoForward() : E_FAIL; }

void CHtmlView::Stop() {
  if (m_pBrowser) m_pBrowser->Stop();
}

CString CHtmlView::GetLocationURL() const {
  return m_pBrowser ? CString(m_pBrowser->LocationURL().c_str()) : CString();
}

void CHtmlView::OnBeforeNavigate2(LPCTSTR, DWORD, LPCTSTR, CByteArray&, LPCTSTR, BOOL*) {}
void CHtmlView::OnNavigateComplete2(LPCTSTR) {}
void CHtmlView::OnDocumentComplete(LPCTSTR) {}

namespace {

// The length comes from the BSTR itself and not from a terminator. Any other variant type gives an
// empty string.
std::string TextOf(const VARIANT& v) {
  if (v.vt != VT_BSTR || !v.bstrVal) return {};
  return win::QStringToAnsi(QString::fromUtf16(v.bstrVal, qsizetype(SysStringLen(v.bstrVal))));
}

}  // namespace

// Only printing is supported. The optional input is an array of variants, by value or by
// reference, holding the header and then the footer; any other input leaves the settings at their
// defaults.
HRESULT CHtmlView::ExecWB(OLECMDID cmd, OLECMDEXECOPT option, VARIANT* in, VARIANT*) {
  if (!m_pBrowser) return E_FAIL;
  if (cmd != OLECMDID_PRINT) return E_NOTIMPL;
  browser::PrintSettings settings;
  if (in && (in->vt & VT_ARRAY)) {
    SAFEARRAY* array = (in->vt & VT_BYREF) ? (in->pparray ? *in->pparray : nullptr) : in->parray;
    VARTYPE vt = VT_EMPTY;
    if (array && SUCCEEDED(SafeArrayGetVartype(array, &vt)) && vt == VT_VARIANT) {
      LONG low = 0;
      SafeArrayGetLBound(array, 1, &low);
      std::string* texts[] = {&settings.header, &settings.footer};
      for (LONG i = 0; i < 2; ++i) {
        VARIANT v;
        // Counting starts at the array's own lower bound. With a single element the second read
        // fails, and the footer keeps its default.
        LONG index = low + i;
        if (FAILED(SafeArrayGetElement(array, &index, &v))) break;
        *texts[i] = TextOf(v);
        // SafeArrayGetElement hands out a copy, so its string must be freed here.
        VariantClear(&v);
      }
    }
  }
  // Every option except OLECMDEXECOPT_DONTPROMPTUSER asks the user first.
  return m_pBrowser->Print(option != OLECMDEXECOPT_DONTPROMPTUSER, settings);
}

void CHtmlView::OnFilePrint() {
  ExecWB(OLECMDID_PRINT, OLECMDEXECOPT_PROMPTUSER, nullptr, nullptr);
}
