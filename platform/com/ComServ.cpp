#include "ComServ.h"

TComServer::~TComServer() {
  for (TComObjectFactory* f : factories_) {
    if (f->cookie_) CoRevokeClassObject(f->cookie_);
    delete f;
  }
}

void TComServer::Initialize() {
  for (TComObjectFactory* f : factories_) {
    if (f->cookie_ || f->instancing_ == ciInternal) continue;
    DWORD use = f->instancing_ == ciMultiInstance ? REGCLS_MULTIPLEUSE : REGCLS_SINGLEUSE;
    DWORD cookie = 0;
    if (SUCCEEDED(CoRegisterClassObject(f->classId_, f, CLSCTX_LOCAL_SERVER, use, &cookie))) f->cookie_ = cookie;
  }
}

TComObjectFactory* TComServer::FindFactory(const GUID& classId) const {
  for (TComObjectFactory* f : factories_)
    if (f->classId_ == classId) return f;
  return nullptr;
}

TComServer& ComServer() {
  // Never destroyed: interface references held in other static objects may be released
  // after it would have been.
  static TComServer* server = new TComServer;
  return *server;
}
