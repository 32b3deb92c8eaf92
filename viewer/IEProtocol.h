// The viewer's URL protocol: every "Lumivex:" request of the browser is answered with a file
// of the package appended to the program file, or once with the rewritten copy of a Flash
// page that the Flash rewrite holds ready.
#pragma once

#include <memory>

#include "platform/com/ComObj.h"
#include "platform/com/urlmon.h"
#include "platform/vcl/Classes.h"
#include "platform/vcl/System.h"

inline constexpr GUID ProtocolClassId{0xB7E1C2A4, 0x5D3F, 0x4E8A, {0x9C, 0x61, 0x2F, 0x7A, 0x0D, 0x4B, 0x8E, 0x13}};

// One object per request: Start prepares the whole response, Read hands it out.
class TProtocol : public TComObjectOf<IInternetProtocol> {
 public:
  // IInternetProtocolRoot
  HRESULT Start(LPCWSTR szUrl, IInternetProtocolSink* OIProtSink, IInternetBindInfo* OIBindInfo, DWORD grfPI,
                HANDLE_PTR dwReserved) override;
  HRESULT Continue(PROTOCOLDATA* pProtocolData) override;
  HRESULT Abort(HRESULT hrReason, DWORD dwOptions) override;
  HRESULT Terminate(DWORD dwOptions) override;
  HRESULT Suspend() override;
  HRESULT Resume() override;
  // IInternetProtocol
  HRESULT Read(void* pv, ULONG cb, ULONG* pcbRead) override;
  HRESULT Seek(LARGE_INTEGER dlibMove, DWORD dwOrigin, ULARGE_INTEGER* plibNewPosition) override;
  HRESULT LockRequest(DWORD dwOptions) override;
  HRESULT UnlockRequest() override;

 private:
  ComPtr<IStream> DataStream;
  std::int32_t TotalSize = 0;
  std::int32_t Delivered = 0;
};

// Registers the namespace "Lumivex" for this process and remembers the program file.
void RegisterScheme();
HRESULT UnregisterScheme();

// The user's TEMP folder ("TEMP" is the only name the viewer asks for), ending with the
// separator of this machine's paths. The path keeps its letter case: this file system
// tells cases apart.
AnsiString GetSpecialFolder(const AnsiString& FolderName);

// Unit state, on the GUI thread only.
extern ComPtr<IClassFactory> ProtocolFactory;
extern ComPtr<IInternetSession> InternetSession;
extern AnsiString PackageFile;        // the package file of every extraction
extern AnsiString RewriteTempDir;     // set by the Flash rewrite
extern AnsiString RewrittenPageName;  // set by the Flash rewrite
// The rewritten Flash page until Start serves it once; assigning a new one releases an
// unserved one.
extern std::unique_ptr<TMemoryStream> RewrittenPageData;

class TEmbeddedWB;

// The source text of a document as lines, through its IPersistStreamInit. Lines stays as it
// was when there is no document, it offers no such interface, or its Save fails.
void GetDocumentSource(IDispatch* Document, TStringList* Lines);

// For a page whose source mentions a ".swf" movie: writes the movie to the TEMP folder,
// holds a copy of the page whose movie reference names that file, and sends the browser to
// the copy. Answers whether it did; without a movie reference nothing is written and no
// navigation starts. File and package errors pass to the caller.
bool RewriteFlashPage(TEmbeddedWB* Browser);

// The unit's end, called by the program's entry at exit: empties the state and releases
// the held page, the session and the factory.
void FinalizeIEProtocol();
