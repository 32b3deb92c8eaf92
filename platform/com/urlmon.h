// URL monikers subset: pluggable protocols, their sink, and the session in which a process
// registers its own URL namespaces.
#pragma once

#include <string_view>

#include "objbase.h"

constexpr HRESULT INET_E_INVALID_URL = MakeHResult(0x800C0002);
constexpr HRESULT INET_E_RESOURCE_NOT_FOUND = MakeHResult(0x800C0005);
constexpr HRESULT INET_E_OBJECT_NOT_FOUND = MakeHResult(0x800C0006);
constexpr HRESULT INET_E_DATA_NOT_AVAILABLE = MakeHResult(0x800C0007);
constexpr HRESULT INET_E_DOWNLOAD_FAILURE = MakeHResult(0x800C0008);
constexpr HRESULT INET_E_USE_DEFAULT_PROTOCOLHANDLER = MakeHResult(0x800C0011);

// Flags of IInternetProtocolSink::ReportData.
constexpr DWORD BSCF_FIRSTDATANOTIFICATION = 0x01;
constexpr DWORD BSCF_INTERMEDIATEDATANOTIFICATION = 0x02;
constexpr DWORD BSCF_LASTDATANOTIFICATION = 0x04;
constexpr DWORD BSCF_DATAFULLYAVAILABLE = 0x08;

struct PROTOCOLDATA {
  DWORD grfFlags;
  DWORD dwState;
  LPVOID pData;
  ULONG cbData;
};

// Bind information is not offered: protocols are started with none.
struct IInternetBindInfo : IUnknown {
  using Base = IUnknown;
  static constexpr IID iid{0x79EAC9E1, 0xBAF9, 0x11CE, {0x8C, 0x82, 0x00, 0xAA, 0x00, 0x4B, 0xA9, 0x0B}};

 protected:
  ~IInternetBindInfo() = default;
};

struct IInternetProtocolSink : IUnknown {
  using Base = IUnknown;
  static constexpr IID iid{0x79EAC9E5, 0xBAF9, 0x11CE, {0x8C, 0x82, 0x00, 0xAA, 0x00, 0x4B, 0xA9, 0x0B}};
  virtual HRESULT Switch(PROTOCOLDATA* pProtocolData) = 0;
  virtual HRESULT ReportProgress(ULONG ulStatusCode, LPCWSTR szStatusText) = 0;
  virtual HRESULT ReportData(DWORD grfBSCF, ULONG ulProgress, ULONG ulProgressMax) = 0;
  virtual HRESULT ReportResult(HRESULT hrResult, DWORD dwError, LPCWSTR szResult) = 0;

 protected:
  ~IInternetProtocolSink() = default;
};

struct IInternetProtocolRoot : IUnknown {
  using Base = IUnknown;
  static constexpr IID iid{0x79EAC9E3, 0xBAF9, 0x11CE, {0x8C, 0x82, 0x00, 0xAA, 0x00, 0x4B, 0xA9, 0x0B}};
  virtual HRESULT Start(LPCWSTR szUrl, IInternetProtocolSink* pOIProtSink, IInternetBindInfo* pOIBindInfo,
                        DWORD grfPI, HANDLE_PTR dwReserved) = 0;
  virtual HRESULT Continue(PROTOCOLDATA* pProtocolData) = 0;
  virtual HRESULT Abort(HRESULT hrReason, DWORD dwOptions) = 0;
  virtual HRESULT Terminate(DWORD dwOptions) = 0;
  virtual HRESULT Suspend() = 0;
  virtual HRESULT Resume() = 0;

 protected:
  ~IInternetProtocolRoot() = default;
};

struct IInternetProtocol : IInternetProtocolRoot {
  using Base = IInternetProtocolRoot;
  static constexpr IID iid{0x79EAC9E4, 0xBAF9, 0x11CE, {0x8C, 0x82, 0x00, 0xAA, 0x00, 0x4B, 0xA9, 0x0B}};
  virtual HRESULT Read(void* pv, ULONG cb, ULONG* pcbRead) = 0;
  virtual HRESULT Seek(LARGE_INTEGER dlibMove, DWORD dwOrigin, ULARGE_INTEGER* plibNewPosition) = 0;
  virtual HRESULT LockRequest(DWORD dwOptions) = 0;
  virtual HRESULT UnlockRequest() = 0;

 protected:
  ~IInternetProtocol() = default;
};

// The session of the URL moniker layer. Only the namespace registration is offered.
struct IInternetSession : IUnknown {
  using Base = IUnknown;
  static constexpr IID iid{0x79EAC9E7, 0xBAF9, 0x11CE, {0x8C, 0x82, 0x00, 0xAA, 0x00, 0x4B, 0xA9, 0x0B}};
  // Registers a temporary handler of the namespace (compared without regard to case) for
  // this process; the latest registration of a name wins. MIME patterns are not looked at.
  virtual HRESULT RegisterNameSpace(IClassFactory* pCF, REFCLSID rclsid, LPCWSTR pwzProtocol, ULONG cPatterns,
                                    const LPCWSTR* ppwzPatterns, DWORD dwReserved) = 0;
  virtual HRESULT UnregisterNameSpace(IClassFactory* pCF, LPCWSTR pszProtocol) = 0;

 protected:
  ~IInternetSession() = default;
};

inline constexpr IID IID_IInternetBindInfo = IInternetBindInfo::iid;
inline constexpr IID IID_IInternetProtocolSink = IInternetProtocolSink::iid;
inline constexpr IID IID_IInternetProtocolRoot = IInternetProtocolRoot::iid;
inline constexpr IID IID_IInternetProtocol = IInternetProtocol::iid;
inline constexpr IID IID_IInternetSession = IInternetSession::iid;

// The process's one session; dwSessionMode and dwReserved must be 0.
HRESULT CoInternetGetSession(DWORD dwSessionMode, IInternetSession** ppIInternetSession, DWORD dwReserved);

namespace com {

// For the browser layer: the class object registered now for a namespace (with a reference
// for the caller), or null.
ComPtr<IClassFactory> FindNameSpace(std::u16string_view name);

}  // namespace com
