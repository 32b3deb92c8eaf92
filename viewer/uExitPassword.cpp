/*
 * Builds the exit-password dialog in code: skin, message, masked field and two buttons. Each
 * button's ModalResult ends ShowModal, after which FormCloseQuery reads EditPassword and compares
 * it, in lower case, with the setting. The dialog itself compares nothing.
 */
#include "uExitPassword.h"

#include "viewer/uMain.h"

TExitPasswordDialog::TExitPasswordDialog(TComponent* Owner) : TForm(Owner) {
  Name = "ExitPasswordDialog";
  Caption = "Exit";
  Position = poScreenCenter;
  Font->Name = "Tahoma";
  Font->Size = 8;

  TemaForm = new TTeForm(this);
  TemaForm->Name = "TemaForm";
  TemaForm->BorderStyle = kbsDialog;
  TemaForm->BorderIcons = TTeBorderIcons() << kbiClose;
  TemaForm->Dragging.Sizeable = false;
  // Form_Main is null while no main window exists; following it unchecked would then crash.
  if (Form_Main) TemaForm->ThemeLink = Form_Main->TemaLink;  // the publication's look
  ClientWidth = 329;
  ClientHeight = 217;

  LabelMessage = new TTeLabel(this);
  LabelMessage->Name = "LabelMessage";
  LabelMessage->Parent = this;
  LabelMessage->AutoSize = false;
  LabelMessage->WordWrap = true;
  LabelMessage->Alignment = taCenter;
  LabelMessage->Caption = u"Enter allowed exit password:";
  LabelMessage->SetBounds(16, 16, 297, 26);

  LabelPassword = new TTeLabel(this);
  LabelPassword->Name = "LabelPassword";
  LabelPassword->Parent = this;
  LabelPassword->Caption = u"Password:";
  LabelPassword->Left = 24;
  LabelPassword->Top = 99;

  EditPassword = new TTeEdit(this);
  EditPassword->Name = "EditPassword";
  EditPassword->Parent = this;
  EditPassword->SetBounds(88, 96, 217, 21);
  EditPassword->PasswordChar = '*';

  ButtonOK = new TTeButton(this);
  ButtonOK->Name = "ButtonOK";
  ButtonOK->Parent = this;
  ButtonOK->Caption = u"&OK";
  ButtonOK->SetBounds(152, 176, 75, 30);
  ButtonOK->Default = true;
  ButtonOK->ModalResult = mrOk;

  ButtonCancel = new TTeButton(this);
  ButtonCancel->Name = "ButtonCancel";
  ButtonCancel->Parent = this;
  ButtonCancel->Caption = u"&Cancel";
  ButtonCancel->SetBounds(232, 176, 83, 30);
  ButtonCancel->Cancel = true;
  ButtonCancel->ModalResult = mrCancel;

  // Comes last because the field must exist and have its parent before it can take the focus.
  EditPassword->SetFocus();
}
