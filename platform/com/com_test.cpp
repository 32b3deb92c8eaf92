/*
 * Checks the COM subset with GoogleTest: the text forms of GUIDs, streams over memory blocks,
 * class object registration, and namespace registration through the internet session. The class
 * object and session tests share the process-wide server from ComServer(), and factories made in
 * one test stay with it for the later ones. Therefore each of these tests uses its own ClassId
 * numbers, and object counts are compared with a value taken beforehand.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <malloc.h>
#include <string>

#include "platform/com/ComServ.h"
#include "platform/com/objbase.h"
#include "platform/com/urlmon.h"

namespace {

// The text prints the first two bytes of Data4 as a group of their own, so 9C61 is followed by a
// dash and the other six bytes.
const GUID kSample{0xB7E1C2A4, 0x5D3F, 0x4E8A, {0x9C, 0x61, 0x2F, 0x7A, 0x0D, 0x4B, 0x8E, 0x13}};

TEST(Guid, FormatsAndParsesTheBracedForm) {
  EXPECT_EQ(GUIDToString(kSample), "{B7E1C2A4-5D3F-4E8A-9C61-2F7A0D4B8E13}");
  EXPECT_EQ(GUIDToString(IID_IInternetProtocol), "{79EAC9E4-BAF9-11CE-8C82-00AA004BA90B}");
  GUID g{};
  ASSERT_TRUE(StringToGUID("{b7e1c2a4-5d3f-4e8a-9c61-2f7a0d4b8e13}", g));
  EXPECT_TRUE(g == kSample);
  EXPECT_FALSE(g == IID_IUnknown);

  // Each text breaks one rule: no braces, one digit short, a G among the digits, a dash one place
  // late with the length still 38, no closing brace, and nothing at all.
  for (const char* bad : {"B7E1C2A4-5D3F-4E8A-9C61-2F7A0D4B8E13", "{B7E1C2A4-5D3F-4E8A-9C61-2F7A0D4B8E1}",
                          "{B7E1C2A4-5D3F-4E8A-9C61-2F7A0D4B8E1G}", "{B7E1C2A45-D3F-4E8A-9C61-2F7A0D4B8E13}",
                          "{B7E1C2A4-5D3F-4E8A-9C61-2F7A0D4B8E13", ""}) {
    // Starting from a known value makes a partial write by a failed parse visible.
    GUID untouched = IID_IUnknown;
    EXPECT_FALSE(StringToGUID(bad, untouched)) << bad;
    EXPECT_TRUE(untouched == IID_IUnknown) << bad;
  }
}

TEST(Guid, WideForms) {
  OLECHAR buf[39];
  EXPECT_EQ(StringFromGUID2(kSample, buf, 39), 39);
  CLSID c{};
  EXPECT_EQ(CLSIDFromString(buf, &c), S_OK);
  EXPECT_TRUE(c == kSample);
  // The text needs 38 characters and a terminating zero. One place less gives 0, not a shortened
  // text.
  EXPECT_EQ(StringFromGUID2(kSample, buf, 38), 0);
  EXPECT_EQ(CLSIDFromString(u"{nonsense}", &c), E_INVALIDARG);
}

// Reads from the current position until a call yields no bytes. Read answers S_OK at the end too,
// so the count is the only end signal: "hello world" arrives as 3, 3, 3, 2 and 0 bytes.
std::string ReadAll(IStream* s) {
  std::string out;
  char buf[3];
  ULONG n = 0;
  do {
    EXPECT_EQ(s->Read(buf, sizeof buf, &n), S_OK);
    out.append(buf, n);
  } while (n);
  return out;
}

TEST(Stream, WriteSeekRead) {
  IStream* s = nullptr;
  ASSERT_EQ(CreateStreamOnHGlobal(nullptr, TRUE, &s), S_OK);
  ULONG written = 0;
  EXPECT_EQ(s->Write("hello world", 11, &written), S_OK);
  EXPECT_EQ(written, 11u);
  // The 99 shows that Seek really stores the new position, since the expected value is 0.
  ULARGE_INTEGER pos{99};
  EXPECT_EQ(s->Seek(LARGE_INTEGER{0}, STREAM_SEEK_SET, &pos), S_OK);
  EXPECT_EQ(pos.QuadPart, 0u);
  EXPECT_EQ(ReadAll(s), "hello world");

  // Relative moves, and a write past the end that leaves a zero-filled gap.
  EXPECT_EQ(s->Seek(LARGE_INTEGER{-5}, STREAM_SEEK_END, &pos), S_OK);
  EXPECT_EQ(pos.QuadPart, 6u);
  EXPECT_EQ(ReadAll(s), "world");
  // The read above left the position at 11. Moving by 2 gives 13, so the "!" makes the length 14,
  // with zeros at 11 and 12.
  EXPECT_EQ(s->Seek(LARGE_INTEGER{2}, STREAM_SEEK_CUR, nullptr), S_OK);
  EXPECT_EQ(s->Write("!", 1, nullptr), S_OK);
  s->Seek(LARGE_INTEGER{0}, STREAM_SEEK_SET, nullptr);
  // The length is passed explicitly because the literal contains zeros, at which a plain C string
  // would end.
  EXPECT_EQ(ReadAll(s), std::string("hello world\0\0!", 14));

  EXPECT_EQ(s->Seek(LARGE_INTEGER{-1}, STREAM_SEEK_SET, &pos), STG_E_INVALIDFUNCTION);
  EXPECT_EQ(s->Seek(LARGE_INTEGER{0}, 7, &pos), STG_E_INVALIDFUNCTION);
  s->Release();
}

TEST(Stream, OverAGivenBlock) {
  // The stream starts with the block's size and content; the block goes with the stream
  // only when asked to.
  HGLOBAL block = GlobalAlloc(GPTR, 4);
  ASSERT_NE(block, nullptr);
  std::memcpy(GlobalLock(block), "abcd", 4);
  IStream* s = nullptr;
  ASSERT_EQ(CreateStreamOnHGlobal(block, FALSE, &s), S_OK);
  EXPECT_EQ(ReadAll(s), "abcd");
  // Reading left the position at 4, the end of the block, so this write has to grow it. Growth may
  // move the block, which is why the handle is fetched again and the old one is no longer used.
  EXPECT_EQ(s->Write("efgh", 4, nullptr), S_OK);
  HGLOBAL now = nullptr;
  ASSERT_EQ(GetHGlobalFromStream(s, &now), S_OK);
  // The stream was made with FALSE, so the block outlives it and the test frees it below.
  s->Release();
  EXPECT_GE(GlobalSize(now), 8u);
  EXPECT_EQ(std::string(static_cast<char*>(GlobalLock(now)), 8), "abcdefgh");
  EXPECT_EQ(GlobalFree(now), nullptr);

  // Zeroed bytes are content like any other: the stream's length comes from the block's size, not
  // from a terminator.
  HGLOBAL owned = GlobalAlloc(GPTR, 26);
  ASSERT_EQ(CreateStreamOnHGlobal(owned, TRUE, &s), S_OK);
  EXPECT_EQ(ReadAll(s), std::string(26, '\0'));
  s->Release();

  // Freed with the stream: a block this large is mapped on its own and goes back at once.
  const std::size_t large = std::size_t(64) << 20;
  owned = GlobalAlloc(GMEM_FIXED, large);
  ASSERT_EQ(CreateStreamOnHGlobal(owned, TRUE, &s), S_OK);
  ULARGE_INTEGER end{};
  EXPECT_EQ(s->Seek(LARGE_INTEGER{0}, STREAM_SEEK_END, &end), S_OK);
  EXPECT_EQ(end.QuadPart, large);
  // hblkhd is the number of bytes malloc currently holds in separately mapped regions. Taken just
  // before the release, it must fall by at least the 64 MiB of the block.
  const std::size_t mapped = mallinfo2().hblkhd;
  s->Release();
  EXPECT_GE(mapped - mallinfo2().hblkhd, large);
}

// A COM class for the class object tests.
struct IThing : IUnknown {
  using Base = IUnknown;
  static constexpr IID iid{0x1A2B3C4D, 0x0001, 0x0002, {1, 2, 3, 4, 5, 6, 7, 8}};
  virtual int Value() = 0;
};

// A minimal class for the factories to make. Value answers 42 only if Initialize has run and the
// factory was already set by then, so one call checks both the step and its order.
class TThing : public TComObjectOf<IThing> {
 public:
  int Value() override { return initialised_ ? 42 : -1; }
  void Initialize() override { initialised_ = Factory() != nullptr; }
  bool initialised_ = false;
};

// Puts n in two fields, so that different numbers give different identifiers: ClassId(3) starts
// with C0FFEE03.
GUID ClassId(BYTE n) { return GUID{0xC0FFEE00u + n, 0x1111, 0x2222, {n, 0, 0, 0, 0, 0, 0, 1}}; }

TEST(ClassObjects, ServerRegistersItsFactoriesForTheProcess) {
  const GUID multi = ClassId(1), internal = ClassId(2);
  auto* factory = new TComObjectFactory(ComServer(), ComClassOf<TThing>, multi, "Thing", "", ciMultiInstance,
                                        tmApartment);
  // The pointer is not kept, because the server owns its factories.
  new TComObjectFactory(ComServer(), ComClassOf<TThing>, internal, "Hidden", "", ciInternal, tmApartment);
  EXPECT_EQ(factory->ClassName(), "Thing");
  EXPECT_EQ(factory->ThreadingModel(), tmApartment);

  IClassFactory* cf = nullptr;
  // The factory exists but is no class object until Initialize registers it.
  EXPECT_EQ(CoGetClassObject(multi, CLSCTX_INPROC_SERVER | CLSCTX_LOCAL_SERVER, nullptr, IID_IClassFactory,
                             reinterpret_cast<void**>(&cf)),
            REGDB_E_CLASSNOTREG);
  ComServer().Initialize();
  ComServer().Initialize();  // a second call registers nothing twice
  ASSERT_EQ(CoGetClassObject(multi, CLSCTX_INPROC_SERVER | CLSCTX_LOCAL_SERVER, nullptr, IID_IClassFactory,
                             reinterpret_cast<void**>(&cf)),
            S_OK);
  EXPECT_EQ(cf, static_cast<IClassFactory*>(factory));
  // Registered for the local-server context only.
  void* none = nullptr;
  EXPECT_EQ(CoGetClassObject(multi, CLSCTX_INPROC_SERVER, nullptr, IID_IClassFactory, &none), REGDB_E_CLASSNOTREG);
  // Asking for all contexts shows that the internal class is missing altogether, not merely
  // registered for another context.
  EXPECT_EQ(CoGetClassObject(internal, CLSCTX_ALL, nullptr, IID_IClassFactory, &none), REGDB_E_CLASSNOTREG);

  // Every request makes a new object, initialised and tied to its factory.
  int before = ComServer().ObjectCount();
  IThing* a = nullptr;
  IThing* b = nullptr;
  ASSERT_EQ(cf->CreateInstance(nullptr, IThing::iid, reinterpret_cast<void**>(&a)), S_OK);
  ASSERT_EQ(cf->CreateInstance(nullptr, IThing::iid, reinterpret_cast<void**>(&b)), S_OK);
  EXPECT_NE(a, b);
  EXPECT_EQ(a->Value(), 42);
  EXPECT_EQ(ComServer().ObjectCount(), before + 2);
  IUnknown* unk = nullptr;
  ASSERT_EQ(a->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&unk)), S_OK);
  // QueryInterface added a reference to the one from CreateInstance, so dropping it leaves 1 and
  // the object lives on.
  EXPECT_EQ(unk->Release(), 1u);
  EXPECT_EQ(a->Release(), 0u);
  EXPECT_EQ(b->Release(), 0u);
  EXPECT_EQ(ComServer().ObjectCount(), before);

  // An interface the class lacks, and aggregation, give no object and leave none behind.
  EXPECT_EQ(cf->CreateInstance(nullptr, IID_IStream, &none), E_NOINTERFACE);
  EXPECT_EQ(none, nullptr);
  EXPECT_EQ(cf->CreateInstance(unk, IThing::iid, &none), CLASS_E_NOAGGREGATION);
  EXPECT_EQ(ComServer().ObjectCount(), before);
  cf->Release();
}

TEST(ClassObjects, RegisterRevokeAndSingleUse) {
  // An internal class is passed over by Initialize, which leaves the registration entirely to this
  // test.
  auto* factory = new TComObjectFactory(ComServer(), ComClassOf<TThing>, ClassId(3), "Once", "", ciInternal);
  DWORD cookie = 0;
  ASSERT_EQ(CoRegisterClassObject(ClassId(3), factory, CLSCTX_INPROC_SERVER, REGCLS_SINGLEUSE, &cookie), S_OK);
  void* p = nullptr;
  ASSERT_EQ(CoGetClassObject(ClassId(3), CLSCTX_INPROC_SERVER, nullptr, IID_IUnknown, &p), S_OK);
  static_cast<IUnknown*>(p)->Release();
  EXPECT_EQ(CoGetClassObject(ClassId(3), CLSCTX_INPROC_SERVER, nullptr, IID_IUnknown, &p), REGDB_E_CLASSNOTREG);
  // A used-up single-use entry stays in the table until it is revoked, so the first call succeeds
  // and the second finds nothing.
  EXPECT_EQ(CoRevokeClassObject(cookie), S_OK);
  EXPECT_EQ(CoRevokeClassObject(cookie), CO_E_OBJNOTREG);
  // Zero shows that the table gave its reference back. The factory still exists, as the server's
  // ownership is not part of this count.
  EXPECT_EQ(factory->RefCount(), 0u);
}

TEST(Session, NamespacesAreRegisteredPerFactory) {
  auto* f1 = new TComObjectFactory(ComServer(), ComClassOf<TThing>, ClassId(4), "One", "", ciInternal);
  auto* f2 = new TComObjectFactory(ComServer(), ComClassOf<TThing>, ClassId(5), "Two", "", ciInternal);
  IInternetSession* session = nullptr;
  ASSERT_EQ(CoInternetGetSession(0, &session, 0), S_OK);
  EXPECT_FALSE(com::FindNameSpace(u"Sample"));
  ASSERT_EQ(session->RegisterNameSpace(f1, ClassId(4), u"Sample", 0, nullptr, 0), S_OK);
  EXPECT_EQ(com::FindNameSpace(u"sAMPLE").Get(), f1);
  ASSERT_EQ(session->RegisterNameSpace(f2, ClassId(5), u"sample", 0, nullptr, 0), S_OK);
  EXPECT_EQ(com::FindNameSpace(u"Sample").Get(), f2);  // the latest wins
  // The factory is registered, but under another name; both must match.
  EXPECT_NE(session->UnregisterNameSpace(f1, u"Other"), S_OK);
  EXPECT_EQ(session->UnregisterNameSpace(f2, u"SAMPLE"), S_OK);
  // Removing the later registration uncovers the earlier one, which was hidden and not replaced.
  EXPECT_EQ(com::FindNameSpace(u"Sample").Get(), f1);
  EXPECT_EQ(session->UnregisterNameSpace(f1, u"Sample"), S_OK);
  EXPECT_FALSE(com::FindNameSpace(u"Sample"));
  EXPECT_EQ(f1->RefCount(), 0u);
  session->Release();
}

}  // namespace
