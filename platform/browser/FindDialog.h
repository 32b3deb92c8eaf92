// The control's find dialog: find what, whole word, match case, direction, find next.
#pragma once

#include <QDialog>

class QCheckBox;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace browser {

class WebBrowser;

class FindDialog : public QDialog {
  Q_OBJECT

 public:
  explicit FindDialog(WebBrowser* browser);

  QLineEdit* FindWhat() const { return what_; }
  QCheckBox* WholeWord() const { return whole_; }
  QCheckBox* MatchCase() const { return case_; }
  QRadioButton* Up() const { return up_; }
  QRadioButton* Down() const { return down_; }
  QPushButton* FindNextButton() const { return next_; }

 private:
  void FindNext();

  WebBrowser* browser_;
  QLineEdit* what_;
  QCheckBox* whole_;
  QCheckBox* case_;
  QRadioButton* up_;
  QRadioButton* down_;
  QPushButton* next_;
};

}  // namespace browser
