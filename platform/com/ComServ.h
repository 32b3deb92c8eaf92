// The class library's COM server object: it holds every class factory of the program and,
// when the application is initialised, registers them as class objects of the process.
#pragma once

#include <memory>
#include <vector>

#include "ComObj.h"

class TComServer {
 public:
  TComServer() = default;
  ~TComServer();
  TComServer(const TComServer&) = delete;
  TComServer& operator=(const TComServer&) = delete;

  // Registers every factory made on it that is not yet registered (CoRegisterClassObject,
  // local-server context; multiple use for a multi-instance class, single use for a
  // single-instance one; internal classes stay unregistered).
  void Initialize();

  // The factory of a class identifier, or null.
  TComObjectFactory* FindFactory(const GUID& classId) const;
  // Objects of its classes alive now.
  int ObjectCount() const { return objects_; }

 private:
  friend class TComObjectFactory;
  friend class TComObject;
  std::vector<TComObjectFactory*> factories_;  // owned; destroyed with the server object
  int objects_ = 0;
};

// The program's one COM server object.
TComServer& ComServer();
