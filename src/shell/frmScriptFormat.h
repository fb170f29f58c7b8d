#pragma once
// "Script File Format": a short page on what a script file holds, opened from the Help
// menu (F1). Its text is the one the README carries under "Script files".
#include <QWidget>

class QTextBrowser;

namespace corvane {

// The page's text (Markdown), from the program's resources.
QString ScriptFileFormatText();

class frmScriptFormat : public QWidget {
  Q_OBJECT
 public:
  explicit frmScriptFormat(QWidget* parent = nullptr);

  QTextBrowser* page() const { return page_; }

 private:
  QTextBrowser* page_ = nullptr;
};

}  // namespace corvane
