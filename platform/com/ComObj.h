// The class library's COM objects: TComObject keeps the reference count, answers
// QueryInterface and ties the object to its factory; TComObjectFactory is the class object
// that makes them.
#pragma once

#include <atomic>
#include <tuple>

#include "objbase.h"
#include "platform/vcl/System.h"

class TComObjectFactory;
class TComServer;

class TComObject {
 public:
  TComObject();
  virtual ~TComObject();
  TComObject(const TComObject&) = delete;
  TComObject& operator=(const TComObject&) = delete;

  // Runs once the object has its factory, before its first interface is handed out.
  virtual void Initialize() {}

  ULONG ObjAddRef();
  ULONG ObjRelease();  // the last release destroys the object
  HRESULT ObjQueryInterface(REFIID riid, void** ppv);

  TComObjectFactory* Factory() const { return factory_; }
  LONG RefCount() const { return LONG(refs_.load()); }

 protected:
  // The interface pointer of this object for riid, or null.
  virtual void* GetInterface(REFIID riid) = 0;

 private:
  friend class TComObjectFactory;
  std::atomic<ULONG> refs_{0};
  TComObjectFactory* factory_ = nullptr;
};

// A COM class of the class library: TComObject with the interfaces it implements, whose
// IUnknown methods are those of TComObject.
template <class... Interfaces>
class TComObjectOf : public TComObject, public Interfaces... {
 public:
  HRESULT QueryInterface(REFIID riid, void** ppv) override { return ObjQueryInterface(riid, ppv); }
  ULONG AddRef() override { return ObjAddRef(); }
  ULONG Release() override { return ObjRelease(); }

 protected:
  void* GetInterface(REFIID riid) override {
    if (riid == IID_IUnknown) return static_cast<IUnknown*>(static_cast<First*>(this));
    void* found = nullptr;
    ((found = found ? found : com::FindInterface<Interfaces>(this, riid)), ...);
    return found;
  }

 private:
  using First = std::tuple_element_t<0, std::tuple<Interfaces...>>;
};

enum TClassInstancing { ciInternal, ciSingleInstance, ciMultiInstance };
enum TThreadingModel { tmSingle, tmApartment, tmFree, tmBoth, tmNeutral };

// Makes a new object of a COM class.
using TComClass = TComObject* (*)();
template <class T>
TComObject* ComClassOf() {
  return new T;
}

// The class object of a COM class, made on the COM server object, which keeps it for the
// whole run. Its IClassFactory makes a new object for every CreateInstance.
class TComObjectFactory : public IClassFactory {
 public:
  TComObjectFactory(TComServer& server, TComClass comClass, const GUID& classId, AnsiString className,
                    AnsiString description, TClassInstancing instancing,
                    TThreadingModel threadingModel = tmSingle);
  virtual ~TComObjectFactory() = default;

  HRESULT QueryInterface(REFIID riid, void** ppv) override;
  ULONG AddRef() override;
  ULONG Release() override;  // the server object, not the last release, ends a factory
  HRESULT CreateInstance(IUnknown* pUnkOuter, REFIID riid, void** ppvObject) override;
  HRESULT LockServer(BOOL fLock) override;

  // A new object with its factory set and Initialize run, not yet referenced.
  TComObject* CreateComObject();

  const GUID& ClassID() const { return classId_; }
  const AnsiString& ClassName() const { return className_; }
  const AnsiString& Description() const { return description_; }
  TClassInstancing Instancing() const { return instancing_; }
  TThreadingModel ThreadingModel() const { return threadingModel_; }
  TComServer& ComServer() const { return server_; }
  ULONG RefCount() const { return refs_.load(); }

 private:
  friend class TComServer;
  TComServer& server_;
  TComClass comClass_;
  GUID classId_;
  AnsiString className_;
  AnsiString description_;
  TClassInstancing instancing_;
  TThreadingModel threadingModel_;
  std::atomic<ULONG> refs_{0};
  DWORD cookie_ = 0;  // of CoRegisterClassObject, 0 while not registered
};
