/*
 * Converts GUIDs to and from text, hands out memory blocks that know their size, offers a stream
 * over such a block, and keeps the table of class objects. The stream grows its block through
 * GlobalReAlloc, so the handle can change during its life and GetHGlobalFromStream answers the
 * current one. The class object table holds one reference per entry from registration to
 * revocation and is guarded by a mutex; blocks and streams have no locking of their own.
 */
#include "objbase.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>

// ---------------------------------------------------------------------------------------
// GUIDs

std::string GUIDToString(const GUID& g) {
  char buf[40];
  std::snprintf(buf, sizeof buf, "{%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X}", unsigned(g.Data1),
                unsigned(g.Data2), unsigned(g.Data3), g.Data4[0], g.Data4[1], g.Data4[2], g.Data4[3],
                g.Data4[4], g.Data4[5], g.Data4[6], g.Data4[7]);
  return buf;
}

// The value of a hexadecimal digit in either case, or -1, which StringToGUID uses to refuse a text
// before it computes anything.
static int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

bool StringToGUID(const std::string& text, GUID& guid) {
  // {8-4-4-4-12}: 38 characters, dashes at fixed places.
  if (text.size() != 38 || text.front() != '{' || text.back() != '}') return false;
  // Gathers the 32 digits without dashes, so the fields start at fixed offsets: 0, 8, 12 and 16.
  std::string hex;
  for (size_t i = 1; i < 37; ++i) {
    // Index 0 is the brace and 1 to 8 are the first group, so the dashes follow at 9, 14, 19 and
    // 24; the last group fills 25 to 36.
    bool dash = i == 9 || i == 14 || i == 19 || i == 24;
    if (dash) {
      if (text[i] != '-') return false;
    } else {
      if (HexDigit(text[i]) < 0) return false;
      hex += text[i];
    }
  }
  // Reads n digits, highest first: "4E8A" goes 4, 78, 1256, 20106. At most 8 digits are asked for,
  // which just fill 32 bits.
  auto take = [&](size_t at, size_t n) {
    std::uint32_t v = 0;
    for (size_t i = 0; i < n; ++i) v = v * 16 + std::uint32_t(HexDigit(hex[at + i]));
    return v;
  };
  GUID g;
  g.Data1 = take(0, 8);
  g.Data2 = WORD(take(8, 4));
  g.Data3 = WORD(take(12, 4));
  for (int i = 0; i < 8; ++i) g.Data4[i] = BYTE(take(16 + 2 * size_t(i), 2));
  // Assigned only after the whole text has passed, so a refused text leaves the caller's value
  // alone.
  guid = g;
  return true;
}

HRESULT CLSIDFromString(LPCOLESTR text, LPCLSID clsid) {
  if (!text || !clsid) return E_INVALIDARG;
  std::string narrow;
  for (const OLECHAR* p = text; *p; ++p) {
    // Must come before the narrowing, which keeps only the low byte: U+0141 would otherwise pass
    // as the digit A.
    if (*p > 0x7F) return E_INVALIDARG;
    narrow += char(*p);
  }
  return StringToGUID(narrow, *clsid) ? S_OK : E_INVALIDARG;
}

int StringFromGUID2(REFGUID guid, LPOLESTR buffer, int cchMax) {
  std::string s = GUIDToString(guid);
  if (!buffer || cchMax < int(s.size()) + 1) return 0;
  for (size_t i = 0; i < s.size(); ++i) buffer[i] = OLECHAR(s[i]);
  buffer[s.size()] = 0;
  return int(s.size()) + 1;
}

// ---------------------------------------------------------------------------------------
// Memory blocks

namespace {

// Every block carries its size just before the bytes that the handle points to.
struct alignas(std::max_align_t) BlockHeader {
  // The bytes asked for, without the header. The alignment pads the header, so the bytes behind it
  // are aligned for any ordinary type, as malloc's are.
  std::size_t size;
};

BlockHeader* HeaderOf(HGLOBAL hMem) { return static_cast<BlockHeader*>(hMem) - 1; }

// Adding the header to such a size would wrap round and allocate far less than the recorded size.
bool TooLarge(std::size_t bytes) { return bytes > SIZE_MAX - sizeof(BlockHeader); }

}  // namespace

HGLOBAL GlobalAlloc(UINT uFlags, std::size_t dwBytes) {
  if (TooLarge(dwBytes)) return nullptr;
  const std::size_t n = sizeof(BlockHeader) + dwBytes;
  auto* h = static_cast<BlockHeader*>(uFlags & GMEM_ZEROINIT ? std::calloc(1, n) : std::malloc(n));
  if (!h) return nullptr;
  h->size = dwBytes;
  return h + 1;
}

HGLOBAL GlobalReAlloc(HGLOBAL hMem, std::size_t dwBytes, UINT uFlags) {
  if (!hMem || TooLarge(dwBytes)) return nullptr;
  // Read before realloc, which may free the old block.
  const std::size_t old = HeaderOf(hMem)->size;
  auto* h = static_cast<BlockHeader*>(std::realloc(HeaderOf(hMem), sizeof(BlockHeader) + dwBytes));
  // After a failed realloc the old block is still valid and still the caller's.
  if (!h) return nullptr;
  h->size = dwBytes;
  // realloc leaves the added bytes undefined, so only these are cleared: growing from 4 to 8
  // clears bytes 4 to 7.
  if ((uFlags & GMEM_ZEROINIT) && dwBytes > old)
    std::memset(reinterpret_cast<char*>(h + 1) + old, 0, dwBytes - old);
  return h + 1;
}

HGLOBAL GlobalFree(HGLOBAL hMem) {
  if (hMem) std::free(HeaderOf(hMem));
  return nullptr;
}

LPVOID GlobalLock(HGLOBAL hMem) { return hMem; }

BOOL GlobalUnlock(HGLOBAL) { return FALSE; }  // fixed blocks keep no lock count

std::size_t GlobalSize(HGLOBAL hMem) { return hMem ? HeaderOf(hMem)->size : 0; }

// malloc may answer null for zero bytes, which a caller would take for a lack of memory.
LPVOID CoTaskMemAlloc(std::size_t cb) { return std::malloc(cb ? cb : 1); }
void CoTaskMemFree(LPVOID pv) { std::free(pv); }

// ---------------------------------------------------------------------------------------
// Memory-backed stream

namespace {

// Only HGlobalStream answers this identifier, so GetHGlobalFromStream can tell its own streams
// from other IStream implementations.
constexpr IID kHGlobalStreamIid{0x5C1D7B3E, 0x2A4F, 0x4E61, {0x9D, 0x0B, 0x7E, 0x3C, 0x51, 0xA8, 0x26, 0xF4}};

// The length never exceeds the block's size, but the position may lie beyond the length. Reading
// there gives no bytes, and writing there extends the stream.
class HGlobalStream final : public com::RefCounted<HGlobalStream, IStream> {
 public:
  HGlobalStream(HGLOBAL block, bool deleteOnRelease) : block_(block), deleteOnRelease_(deleteOnRelease) {
    size_ = GlobalSize(block_);
  }
  ~HGlobalStream() {
    if (deleteOnRelease_) GlobalFree(block_);
  }

  HRESULT QueryInterface(REFIID riid, void** ppv) override {
    if (ppv && riid == kHGlobalStreamIid) {
      *ppv = this;
      AddRef();
      return S_OK;
    }
    return RefCounted::QueryInterface(riid, ppv);
  }

  HRESULT Read(void* pv, ULONG cb, ULONG* pcbRead) override {
    if (!pv && cb) return STG_E_INVALIDPOINTER;
    // Without the comparison, a position past the end would make the unsigned subtraction wrap to
    // a huge count.
    std::uint64_t avail = pos_ < size_ ? size_ - pos_ : 0;
    ULONG n = ULONG(std::min<std::uint64_t>(cb, avail));
    if (n) std::memcpy(pv, static_cast<char*>(block_) + pos_, n);
    pos_ += n;
    if (pcbRead) *pcbRead = n;
    return S_OK;
  }
  HRESULT Write(const void* pv, ULONG cb, ULONG* pcbWritten) override {
    // Cleared first, so that the failing returns below report nothing written.
    if (pcbWritten) *pcbWritten = 0;
    if (!pv && cb) return STG_E_INVALIDPOINTER;
    if (pos_ + cb > size_) {
      if (!Grow(pos_ + cb)) return STG_E_MEDIUMFULL;
    }
    // The address is formed after Grow, which may have moved the block.
    if (cb) std::memcpy(static_cast<char*>(block_) + pos_, pv, cb);
    pos_ += cb;
    if (pcbWritten) *pcbWritten = cb;
    return S_OK;
  }
  HRESULT Seek(LARGE_INTEGER move, DWORD origin, ULARGE_INTEGER* newPos) override {
    std::int64_t base;
    switch (origin) {
      case STREAM_SEEK_SET: base = 0; break;
      case STREAM_SEEK_CUR: base = std::int64_t(pos_); break;
      case STREAM_SEEK_END: base = std::int64_t(size_); break;
      default: return STG_E_INVALIDFUNCTION;
    }
    std::int64_t to = base + move.QuadPart;
    if (to < 0) return STG_E_INVALIDFUNCTION;
    pos_ = std::uint64_t(to);
    if (newPos) newPos->QuadPart = pos_;
    return S_OK;
  }
  HRESULT SetSize(ULARGE_INTEGER newSize) override {
    // Shrinking changes only the length: the block keeps its size and the position stays where it
    // was.
    if (newSize.QuadPart > size_ && !Grow(newSize.QuadPart)) return STG_E_MEDIUMFULL;
    size_ = newSize.QuadPart;
    return S_OK;
  }

  HGLOBAL Block() const { return block_; }

 private:
  // Makes need the new length, enlarging the block only if it is too small. On failure the block,
  // length and position are unchanged.
  bool Grow(std::uint64_t need) {
    std::size_t capacity = GlobalSize(block_);
    if (need > capacity) {
      // At least doubling keeps many small writes from reallocating each time: a 4-byte block
      // needing 5 becomes 8, one needing 20 becomes 20.
      std::size_t want = std::max<std::size_t>(std::size_t(need), capacity * 2);
      HGLOBAL b = GlobalReAlloc(block_, want, GMEM_ZEROINIT);
      if (!b) return false;
      block_ = b;
    }
    size_ = need;
    return true;
  }

  HGLOBAL block_;
  bool deleteOnRelease_;
  std::uint64_t size_ = 0;  // the stream's length; the block may be larger
  std::uint64_t pos_ = 0;
};

}  // namespace

HRESULT CreateStreamOnHGlobal(HGLOBAL hGlobal, BOOL fDeleteOnRelease, LPSTREAM* ppstm) {
  if (!ppstm) return E_INVALIDARG;
  *ppstm = nullptr;
  if (hGlobal) {
    if (!GlobalLock(hGlobal)) return E_INVALIDARG;
    *ppstm = new HGlobalStream(hGlobal, fDeleteOnRelease);
    return S_OK;
  }
  // A block of zero bytes still has its header, so the handle is not null and the first write can
  // grow it.
  HGLOBAL block = GlobalAlloc(GHND, 0);
  if (!block) return E_OUTOFMEMORY;
  *ppstm = new HGlobalStream(block, fDeleteOnRelease);
  return S_OK;
}

// Lends the handle without changing who frees it. A later write that grows the stream may make it
// stale.
HRESULT GetHGlobalFromStream(LPSTREAM pstm, HGLOBAL* phglobal) {
  if (!pstm || !phglobal) return E_INVALIDARG;
  void* p = nullptr;
  if (FAILED(pstm->QueryInterface(kHGlobalStreamIid, &p))) return E_INVALIDARG;
  auto* s = static_cast<HGlobalStream*>(static_cast<IStream*>(p));
  *phglobal = s->Block();
  // Drops the reference that QueryInterface added.
  s->Release();
  return S_OK;
}

// ---------------------------------------------------------------------------------------
// Class objects of this process

namespace {

struct ClassObject {
  CLSID clsid;
  IUnknown* object;
  DWORD context;
  DWORD flags;
  bool handedOut;
};

// Guards both the table and the cookie counter.
std::mutex& ClassLock() {
  static std::mutex m;
  return m;
}
// Never destroyed: class objects revoked during exit still find it.
std::map<DWORD, ClassObject>& ClassObjects() {
  static auto* table = new std::map<DWORD, ClassObject>;
  return *table;
}

}  // namespace

HRESULT CoRegisterClassObject(REFCLSID rclsid, IUnknown* pUnk, DWORD dwClsContext, DWORD flags,
                              LPDWORD lpdwRegister) {
  if (!pUnk || !lpdwRegister) return E_INVALIDARG;
  static DWORD next = 0;
  pUnk->AddRef();
  std::lock_guard<std::mutex> lock(ClassLock());
  // Cookies start at 1, so TComServer can use 0 for "not registered". They ascend, so the map's
  // order is the order of registration.
  DWORD cookie = ++next;
  ClassObjects()[cookie] = ClassObject{rclsid, pUnk, dwClsContext, flags, false};
  *lpdwRegister = cookie;
  return S_OK;
}

HRESULT CoRevokeClassObject(DWORD dwRegister) {
  IUnknown* object = nullptr;
  {
    std::lock_guard<std::mutex> lock(ClassLock());
    auto it = ClassObjects().find(dwRegister);
    if (it == ClassObjects().end()) return CO_E_OBJNOTREG;
    object = it->second.object;
    ClassObjects().erase(it);
  }
  // Released outside the lock, because Release may run a destructor that calls back into these
  // functions, and the mutex is not recursive.
  object->Release();
  return S_OK;
}

HRESULT CoGetClassObject(REFCLSID rclsid, DWORD dwClsContext, COSERVERINFO*, REFIID riid, LPVOID* ppv) {
  if (!ppv) return E_INVALIDARG;
  *ppv = nullptr;
  IUnknown* found = nullptr;
  {
    std::lock_guard<std::mutex> lock(ClassLock());
    // The latest registration wins, as a new registration hides an earlier one.
    for (auto it = ClassObjects().rbegin(); it != ClassObjects().rend(); ++it) {
      ClassObject& c = it->second;
      // One shared context bit is enough: a request for 0x1 | 0x4 finds an entry registered for
      // 0x4.
      if (!(c.clsid == rclsid) || !(c.context & dwClsContext)) continue;
      // A used single-use entry is skipped without ending the search, so an older registration of
      // the class can still answer.
      if (c.flags == REGCLS_SINGLEUSE && c.handedOut) continue;
      c.handedOut = true;
      found = c.object;
      // Taken under the lock, so a revocation on another thread cannot end the object before
      // QueryInterface is called.
      found->AddRef();
      break;
    }
  }
  if (!found) return REGDB_E_CLASSNOTREG;
  HRESULT hr = found->QueryInterface(riid, ppv);
  // Drops the temporary reference. The caller keeps only the one from QueryInterface, if that
  // succeeded.
  found->Release();
  return hr;
}
