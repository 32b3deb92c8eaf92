// The exit-password dialog: asks for the publication's exit password before the main
// window closes.
#pragma once

#include "platform/vcl/Forms.h"
#include "platform/vcl/TeEngine.h"

class TExitPasswordDialog : public TForm {
 public:
  explicit TExitPasswordDialog(TComponent* Owner);

  TTeForm* TemaForm;
  TTeLabel* LabelMessage;
  TTeLabel* LabelPassword;
  TTeEdit* EditPassword;  // masked; Enter in it presses OK
  TTeButton* ButtonOK;
  TTeButton* ButtonCancel;  // also Esc
};
