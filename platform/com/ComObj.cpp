/*
 * Carries COM objects from creation to destruction. A factory enters itself in its server's list
 * when constructed; CreateInstance makes an object, ties it to the factory, counts it on the
 * server and hands it out through QueryInterface. The object's destructor takes that count back.
 */
#include "ComObj.h"

#include "ComServ.h"

TComObject::TComObject() = default;

TComObject::~TComObject() {
  // An object without a factory was never counted.
  if (factory_) --factory_->ComServer().objects_;
}

ULONG TComObject::ObjAddRef() { return ++refs_; }

ULONG TComObject::ObjRelease() {
  // Kept in a local, since refs_ is gone after the delete.
  ULONG n = --refs_;
  if (n == 0) delete this;
  return n;
}

HRESULT TComObject::ObjQueryInterface(REFIID riid, void** ppv) {
  if (!ppv) return E_POINTER;
  void* p = GetInterface(riid);
  *ppv = p;
  if (!p) return E_NOINTERFACE;
  ObjAddRef();
  return S_OK;
}

TComObjectFactory::TComObjectFactory(TComServer& server, TComClass comClass, const GUID& classId,
                                     AnsiString className, AnsiString description,
                                     TClassInstancing instancing, TThreadingModel threadingModel)
    : server_(server),
      comClass_(comClass),
      classId_(classId),
      className_(std::move(className)),
      description_(std::move(description)),
      instancing_(instancing),
      threadingModel_(threadingModel) {
  server_.factories_.push_back(this);
}

HRESULT TComObjectFactory::QueryInterface(REFIID riid, void** ppv) {
  if (!ppv) return E_POINTER;
  *ppv = com::FindInterface<IClassFactory>(this, riid);
  if (!*ppv) return E_NOINTERFACE;
  AddRef();
  return S_OK;
}

ULONG TComObjectFactory::AddRef() { return ++refs_; }
// A release at zero returns 0 instead of wrapping the unsigned count.
ULONG TComObjectFactory::Release() { return refs_ ? --refs_ : 0; }

TComObject* TComObjectFactory::CreateComObject() {
  TComObject* obj = comClass_();
  // The link and the count come before Initialize, so an override can already use Factory().
  obj->factory_ = this;
  ++server_.objects_;
  obj->Initialize();
  return obj;
}

HRESULT TComObjectFactory::CreateInstance(IUnknown* pUnkOuter, REFIID riid, void** ppvObject) {
  if (!ppvObject) return E_POINTER;
  *ppvObject = nullptr;
  if (pUnkOuter) return CLASS_E_NOAGGREGATION;
  TComObject* obj;
  try {
    // An exception from the constructor or Initialize becomes a result code here and does not
    // reach the COM caller.
    obj = CreateComObject();
  } catch (...) {
    return E_UNEXPECTED;
  }
  // The reference of the caller; an unknown interface destroys the object again.
  obj->ObjAddRef();
  // On success the count goes from 1 to 2 and back to 1.
  HRESULT hr = obj->ObjQueryInterface(riid, ppvObject);
  obj->ObjRelease();
  return hr;
}

HRESULT TComObjectFactory::LockServer(BOOL) { return S_OK; }
