/*
 * Answers the browser's requests for the viewer's scheme from memory. RegisterScheme connects the
 * class factory to the internet session and sets PackageFile, which must happen before a request
 * arrives. Start then turns each URL into a package name, fills DataStream with the whole file or
 * the held Flash page, and tells the sink; Read hands the bytes out. The Flash rewrite and Start
 * share the unit's globals, so the temp folder and page name it sets decide what a later request
 * gets.
 */
#include "IEProtocol.h"

#include <exception>

#include "platform/browser/engine.h"
#include "platform/com/ComServ.h"
#include "platform/win/codepage.h"
#include "platform/win/temppath.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/SysUtils.h"
#include "viewer/uUnirArchivos.h"

ComPtr<IClassFactory> ProtocolFactory;
ComPtr<IInternetSession> InternetSession;
AnsiString PackageFile;
AnsiString RewriteTempDir;
AnsiString RewrittenPageName;
std::unique_ptr<TMemoryStream> RewrittenPageData;

static const char16_t kNamespace[] = u"Lumivex";

// Unit start: the class factory on the COM server object; the namespace must be known to the
// engine before the application object exists.
static TComObjectFactory* const Factory = [] {
  browser::DeclareNamespace("Lumivex");
  return new TComObjectFactory(ComServer(), ComClassOf<TProtocol>, ProtocolClassId, "LumivexIE", "",
                               ciMultiInstance, tmApartment);
}();

HRESULT TProtocol::Start(LPCWSTR szUrl, IInternetProtocolSink* OIProtSink, IInternetBindInfo*, DWORD, HANDLE_PTR) {
  TotalSize = 0;
  Delivered = 0;
  try {
    std::u16string url = szUrl ? szUrl : u"";
    size_t colon = url.find(u':');
    AnsiString Name = win::WideToAnsi(colon == std::u16string::npos ? url : url.substr(colon + 1));
    // Links in the rewritten copy resolve below the temp folder, so that prefix is cut to get back
    // to a package name: with "/tmp/", "/tmp/img/a.png" becomes "img/a.png".
    if (!RewriteTempDir.empty()) {
      size_t at = Name.find(RewriteTempDir);
      if (at != AnsiString::npos) Name = Name.substr(at + RewriteTempDir.size());
    }

    TMemoryStream Response;
    // The bytes are copied into Response before the held page is released, so a second request for
    // the same name falls through to the package.
    if (RewrittenPageData && Name == RewrittenPageName) {
      Response.Write(RewrittenPageData->Memory(), int(RewrittenPageData->Size()));
      RewrittenPageData.reset();
    } else {
      ExtractFile(PackageFile, Name, &Response);  // a name the package lacks: an empty document
    }
    TotalSize = std::int32_t(Response.Size());

    if (FAILED(CreateStreamOnHGlobal(nullptr, TRUE, DataStream.Out()))) throw Exception("Out of memory");
    DataStream->Write(Response.Memory(), ULONG(TotalSize), nullptr);
    // Writing left the position at the end; without this seek Read would find no bytes.
    DataStream->Seek(LARGE_INTEGER{0}, STREAM_SEEK_SET, nullptr);

    // The sink may call Read from inside ReportData, so the stream and TotalSize have to be
    // complete before this point.
    if (OIProtSink) {
      OIProtSink->ReportData(BSCF_FIRSTDATANOTIFICATION | BSCF_LASTDATANOTIFICATION | BSCF_DATAFULLYAVAILABLE,
                             ULONG(TotalSize), ULONG(TotalSize));
      OIProtSink->ReportResult(S_OK, 0, nullptr);
    }
  } catch (...) {
    // A damaged package must not leave the COM method: the browser shows its error page.
    std::u16string text;
    try {
      throw;
    } catch (const std::exception& e) {
      text = win::AnsiToWide(e.what());
    } catch (...) {
    }
    // With no stream and both counters at zero, a Read after a failure gives 0 bytes and S_FALSE.
    DataStream.Reset();
    TotalSize = 0;
    if (OIProtSink) OIProtSink->ReportResult(INET_E_DOWNLOAD_FAILURE, 0, text.c_str());
  }
  return S_OK;
}

// The call that takes the last byte already answers S_FALSE: for 10 bytes read with cb 6, the
// first call gives 6 and E_PENDING, the second 4 and S_FALSE.
HRESULT TProtocol::Read(void* pv, ULONG cb, ULONG* pcbRead) {
  ULONG n = 0;
  if (DataStream) DataStream->Read(pv, cb, &n);
  if (pcbRead) *pcbRead = n;
  Delivered += std::int32_t(n);
  return Delivered == TotalSize ? S_FALSE : E_PENDING;
}

HRESULT TProtocol::Continue(PROTOCOLDATA*) { return S_OK; }
HRESULT TProtocol::Abort(HRESULT, DWORD) { return S_OK; }
HRESULT TProtocol::Terminate(DWORD) { return S_OK; }
HRESULT TProtocol::Suspend() { return S_OK; }
HRESULT TProtocol::Resume() { return S_OK; }
HRESULT TProtocol::Seek(LARGE_INTEGER, DWORD, ULARGE_INTEGER*) { return S_OK; }
HRESULT TProtocol::LockRequest(DWORD) { return S_OK; }
HRESULT TProtocol::UnlockRequest() { return S_OK; }

void RegisterScheme() {
  CoGetClassObject(ProtocolClassId, CLSCTX_INPROC_SERVER | CLSCTX_LOCAL_SERVER, nullptr, IID_IClassFactory,
                   ProtocolFactory.OutVoid());
  CoInternetGetSession(0, InternetSession.Out(), 0);
  if (ProtocolFactory && InternetSession)
    InternetSession->RegisterNameSpace(ProtocolFactory.Get(), ProtocolClassId, kNamespace, 0, nullptr, 0);
  PackageFile = Application->ExeName();
}

// Has to run before FinalizeIEProtocol, which releases the session; after that this answers
// E_FAIL.
HRESULT UnregisterScheme() {
  if (!InternetSession) return E_FAIL;
  return InternetSession->UnregisterNameSpace(ProtocolFactory.Get(), kNamespace);
}

AnsiString GetSpecialFolder(const AnsiString&) {
  char path[MAX_PATH + 1];
  DWORD n = GetTempPathA(sizeof path, path);
  // GetTempPathA answers 0 on failure and the needed size when the buffer is too small; both give
  // an empty folder, which RewriteFlashPage takes as a refusal.
  if (n == 0 || n >= sizeof path) return AnsiString();
  AnsiString folder(path, n);
  if (folder.back() != '/') folder += '/';
  return folder;
}

void FinalizeIEProtocol() {
  RewrittenPageName.clear();
  RewriteTempDir.clear();
  PackageFile.clear();
  RewrittenPageData.reset();
  InternetSession.Reset();
  ProtocolFactory.Reset();
}
