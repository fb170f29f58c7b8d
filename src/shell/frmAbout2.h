#pragma once
// The About box: title, version and the disclaimer, closed with its OK button.
#include <QWidget>

namespace corvane {

class frmAbout2 : public QWidget {
  Q_OBJECT
 public:
  explicit frmAbout2(QWidget* parent = nullptr);

  void Form_Load();
  void cmdOK_Click();

 private:
  void fitToTexts();
};

// "Version 1.0.2": major, minor and revision of the program joined by ".".
QString VersionCaption();

}  // namespace corvane
