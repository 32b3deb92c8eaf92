/*
 * Builds the find box and turns a press of its default button into one search step of the control
 * that is its parent. The dialog keeps no search position of its own: it reads the widgets afresh
 * at the press, and the page's selection marks where the next step goes on.
 */
#include "FindDialog.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "WebBrowser.h"
#include "platform/win/codepage.h"

namespace browser {

FindDialog::FindDialog(WebBrowser* browser) : QDialog(browser), browser_(browser) {
  setWindowTitle("Find");
  auto* label = new QLabel("Fi&nd what:");
  what_ = new QLineEdit;
  label->setBuddy(what_);
  whole_ = new QCheckBox("Match &whole word only");
  case_ = new QCheckBox("Match &case");
  auto* direction = new QGroupBox("Direction");
  up_ = new QRadioButton("&Up");
  down_ = new QRadioButton("&Down");
  down_->setChecked(true);
  auto* dirLayout = new QHBoxLayout(direction);
  dirLayout->addWidget(up_);
  dirLayout->addWidget(down_);
  next_ = new QPushButton("&Find Next");
  next_->setDefault(true);
  next_->setEnabled(false);
  auto* cancel = new QPushButton("Cancel");

  auto* grid = new QGridLayout(this);
  grid->addWidget(label, 0, 0);
  grid->addWidget(what_, 0, 1, 1, 2);
  grid->addWidget(next_, 0, 3);
  auto* options = new QVBoxLayout;
  options->addWidget(whole_);
  options->addWidget(case_);
  grid->addLayout(options, 1, 0, 1, 2);
  grid->addWidget(direction, 1, 2);
  grid->addWidget(cancel, 1, 3, Qt::AlignTop);

  // The button starts disabled because the field starts empty; clearing the text later disables it
  // again.
  connect(what_, &QLineEdit::textChanged, this, [this](const QString& t) { next_->setEnabled(!t.isEmpty()); });
  connect(next_, &QPushButton::clicked, this, &FindDialog::FindNext);
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
}

void FindDialog::FindNext() {
  if (what_->text().isEmpty()) return;
  // The text goes out in the system's code page. False also comes back when no document is shown,
  // and brings the same message.
  if (!browser_->FindNext(win::QStringToAnsi(what_->text()), whole_->isChecked(), case_->isChecked(),
                          up_->isChecked()))
    QMessageBox::information(this, "Find", "Finished searching the document.");
}

}  // namespace browser
