/*
 * Drives the browser view that shows the package's pages: it filters mouse and key messages before
 * the browser gets them and turns menu commands into navigation or printing. The constructor
 * publishes the view through g_pView. Key filtering and the home command read theApp, so
 * m_bPackageHasProgram and m_strStartPage must be set before they are used.
 */
#include "stub/SievomarView.h"

#include <cstring>

#include "platform/com/objbase.h"
#include "platform/com/oleauto.h"
#include "stub/SievomarApp.h"
#include "stub/resource.h"

IMPLEMENT_DYNCREATE(CSievomarDoc, CDocument)
IMPLEMENT_DYNCREATE(CMainFrame, CFrameWnd)
IMPLEMENT_DYNCREATE(CSievomarView, CHtmlView)

BEGIN_MESSAGE_MAP(CSievomarView, CHtmlView)
  ON_COMMAND(ID_GO_HOME, &CSievomarView::OnGoHome)
  ON_COMMAND(ID_GO_BACK, &CSievomarView::OnGoBack)
  ON_COMMAND(ID_GO_FORWARD, &CSievomarView::OnGoForward)
  ON_COMMAND(ID_FILE_PRINT, &CSievomarView::OnFilePrint)
END_MESSAGE_MAP()

CSievomarView* g_pView = nullptr;

namespace {
BOOL s_bCtrlDown = FALSE;
}  // namespace

CSievomarView::CSievomarView() { g_pView = this; }

BOOL CSievomarView::PreTranslateMessage(MSG* msg) {
  const UINT m = msg->message;
  // TRUE marks the message as handled, so it is not dispatched; right clicks stop here even when
  // the package holds a program.
  if (m == WM_RBUTTONDOWN || m == WM_RBUTTONUP || m == WM_RBUTTONDBLCLK) return TRUE;
  // A package that holds a program may need its keys; others keep their pages from being
  // copied, searched or printed by key.
  if (!theApp.m_bPackageHasProgram) {
    if (m == WM_KEYDOWN) {
      // The flag is set before it is tested, so Ctrl's own key-down is swallowed too. For Ctrl+C,
      // both key-downs end here; the release of Ctrl clears the flag and plain keys pass again.
      if (msg->wParam == VK_CONTROL) s_bCtrlDown = TRUE;
      if (s_bCtrlDown) return TRUE;
    } else if (m == WM_KEYUP && msg->wParam == VK_CONTROL) {
      s_bCtrlDown = FALSE;
    }
  }
  return CHtmlView::PreTranslateMessage(msg);
}

void CSievomarView::OnGoHome() { Navigate2(theApp.m_strStartPage, 0, nullptr, nullptr, nullptr, 0); }

void CSievomarView::OnGoBack() { GoBack(); }

void CSievomarView::OnGoForward() { GoForward(); }

// Prints after the print dialog, with headers and footers of blanks in place of the browser's
// page address, title and date.
void CSievomarView::OnFilePrint() {
  SAFEARRAYBOUND bound{3, 0};
  SAFEARRAY* array = SafeArrayCreate(VT_VARIANT, 1, &bound);
  if (!array) return;
  VARIANT header, footer, stream;
  VariantInit(&header);
  VariantInit(&footer);
  VariantInit(&stream);
  const OLECHAR blanks[] = {u' ', u' ', 0};
  LPSTR text = nullptr;
  HGLOBAL block = nullptr;
  IStream* body = nullptr;
  // Every exit after this point goes through here. The variants start empty and the pointers null,
  // so it works however far the setup got.
  auto release = [&] {
    VariantClear(&header);
    VariantClear(&footer);
    VariantClear(&stream);
    if (body) body->Release();  // frees the block with it
    else if (block) GlobalFree(block);
    if (text) CoTaskMemFree(text);
    SafeArrayDestroy(array);
  };

  header.vt = VT_BSTR;
  header.bstrVal = SysAllocString(blanks);
  footer.vt = VT_BSTR;
  footer.bstrVal = SysAllocString(blanks);
  if (!header.bstrVal || !footer.bstrVal) return release();

  text = static_cast<LPSTR>(CoTaskMemAlloc(512));
  if (!text) return release();
  std::strcpy(text, "<html><body></body></html>");
  const ULONG length = ULONG(std::strlen(text));
  block = GlobalAlloc(GPTR, length);
  if (!block) return release();
  // TRUE gives the stream ownership of the block, so release() must free one or the other, never
  // both.
  if (FAILED(CreateStreamOnHGlobal(block, TRUE, &body)) || !body) {
    body = nullptr;
    return release();
  }
  ULONG written = 0;
  if (SUCCEEDED(body->Write(text, length, &written))) {
    LARGE_INTEGER start{};
    // Writing leaves the position at 26, the end of the text; without the rewind a reader would
    // get nothing.
    body->Seek(start, STREAM_SEEK_SET, nullptr);
    IUnknown* unknown = nullptr;
    if (SUCCEEDED(body->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&unknown)))) {
      // The variant takes over the reference from QueryInterface, and VariantClear drops it.
      stream.vt = VT_UNKNOWN;
      stream.punkVal = unknown;
    }
  }

  LONG index = 0;
  // The array stores copies, so the three variants still need their own clearing.
  SafeArrayPutElement(array, &index, &header);
  index = 1;
  SafeArrayPutElement(array, &index, &footer);
  index = 2;
  SafeArrayPutElement(array, &index, &stream);

  VARIANT in;
  VariantInit(&in);
  in.vt = VT_ARRAY | VT_BYREF;
  in.pparray = &array;
  ExecWB(OLECMDID_PRINT, OLECMDEXECOPT_PROMPTUSER, &in, nullptr);
  release();
}
