// The application object of Tallowin: it runs the one dialog, then the program ends.
#pragma once

#include "platform/mfc/afxwin.h"

class CTallowinApp : public CWinApp {
 public:
  CTallowinApp();
  ~CTallowinApp() override;
  BOOL InitInstance() override;

  DECLARE_MESSAGE_MAP()
};

extern CTallowinApp theApp;
