/*
 * Builds a help window that shows a Markdown page read from the program's resources. The
 * constructor loads the text once, lays the page above a Close button and sizes the window; the
 * button and Escape both end in close(), which also deletes the window.
 */
#include "shell/frmScriptFormat.h"

#include <QDialogButtonBox>
#include <QFile>
#include <QKeySequence>
#include <QPushButton>
#include <QShortcut>
#include <QTextBrowser>
#include <QVBoxLayout>

#include "ui/AltKeys.h"
#include "ui/ScreenFit.h"
#include "ui/WindowRole.h"

namespace corvane {

QString ScriptFileFormatText() {
  QFile file(QStringLiteral(":/help/ScriptFileFormat.md"));
  // If the resource cannot be opened, the empty string leaves the page blank and no error is
  // reported.
  return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

frmScriptFormat::frmScriptFormat(QWidget* parent) : QWidget(parent, Qt::Window) {
  setObjectName(QStringLiteral("frmScriptFormat"));
  setWindowTitle(QStringLiteral("Script File Format"));
  setAttribute(Qt::WA_DeleteOnClose);
  ReadOutAsWindow(this);

  page_ = new QTextBrowser(this);
  page_->setObjectName(QStringLiteral("txtScriptFormat"));
  // A clicked link would otherwise make the browser load its target in place of this page.
  page_->setOpenLinks(false);
  page_->setMarkdown(ScriptFileFormatText());
  page_->setAccessibleName(QStringLiteral("Script File Format"));

  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
  buttons->button(QDialogButtonBox::Close)->setObjectName(QStringLiteral("cmdClose"));
  buttons->setAccessibleName(QStringLiteral("Page buttons"));
  // Close has the reject role, so its click arrives as rejected().
  connect(buttons, &QDialogButtonBox::rejected, this, &QWidget::close);
  // A plain QWidget, unlike QDialog, does not close on Escape by itself.
  auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
  connect(escape, &QShortcut::activated, this, &QWidget::close);

  auto* layout = new QVBoxLayout(this);
  layout->addWidget(page_);
  layout->addWidget(buttons);
  GiveButtonsAltKeys(this);

  // Wide enough for the tables' rows, as tall as the screen usually allows.
  const QFontMetrics metrics(page_->font());
  // With characters averaging 7 pixels and lines of 16, this asks for 770 by 640.
  resize(metrics.averageCharWidth() * 110, metrics.height() * 40);
  // Where the screen is smaller, the page takes what it has and scrolls; "Close" stays.
  KeepInsideScreen(this);
}

}  // namespace corvane
