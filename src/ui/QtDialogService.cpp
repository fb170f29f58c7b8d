#include "ui/QtDialogService.h"

#include <QApplication>
#include <QFileDialog>
#include <QMessageBox>
#include <QSettings>
#include <QStringList>
#include <QTemporaryDir>

#include "core/FileNames.h"

namespace corvane {

void KeepDialogHistoryOutOfUserSettings() {
  // Qt's file dialog keeps its history and sizes in the user's settings whenever one
  // closes; the program stores nothing between runs, so that goes to a folder of its own
  // that is removed at exit.
  static QTemporaryDir folder;
  if (!folder.isValid()) return;
  for (const QSettings::Format format : {QSettings::NativeFormat, QSettings::IniFormat})
    QSettings::setPath(format, QSettings::UserScope, folder.path());
}

QtDialogService::QtDialogService() { KeepDialogHistoryOutOfUserSettings(); }

MessageResult QtDialogService::message(const QString& text, MessageButtons buttons) {
  QMessageBox box(QMessageBox::NoIcon, kProgramTitle, text,
                  buttons == MessageButtons::OkCancel ? (QMessageBox::Ok | QMessageBox::Cancel) : QMessageBox::Ok,
                  QApplication::activeWindow());
  // Escape or the close button counts as Cancel when that button is present; a box with OK alone
  // returns Ok however it is closed.
  return box.exec() == QMessageBox::Cancel ? MessageResult::Cancel : MessageResult::Ok;
}

QString QtFileFilter(const QString& pipeSeparated) {
  const QStringList parts = pipeSeparated.split(QLatin1Char('|'));
  QStringList filters;
  // Steps through description and pattern in pairs. A last description without a pattern is
  // dropped: "A|*.a|B" has three parts, and at i = 2 the test 3 < 3 ends the loop.
  for (int i = 0; i + 1 < parts.size(); i += 2) {
    const QString pattern = parts[i + 1].trimmed();
    if (pattern.isEmpty()) continue;
    QString description = parts[i].trimmed();
    // A description that already shows its pattern is not given it twice: "All files (*.*)" stays
    // as it is here and becomes "All files (*)" below.
    if (!description.contains(pattern)) description += QStringLiteral(" (") + pattern + QLatin1Char(')');
    // Qt matches "*.*" only against names with a dot; every file is meant.
    description.replace(QStringLiteral("(*.*)"), QStringLiteral("(*)"));
    filters << description;
  }
  return filters.join(QStringLiteral(";;"));
}

namespace {
QString QtFileDialogSuffix(const QString& defaultExtension) {
  // Qt wants the bare suffix: "*.txt" and ".txt" both become "txt", and "*.*" becomes empty, so no
  // suffix is added.
  QString s = defaultExtension;
  while (s.startsWith(QLatin1Char('*')) || s.startsWith(QLatin1Char('.'))) s.remove(0, 1);
  return s;
}

QString RunFileDialog(const FileDialogRequest& request, QFileDialog::AcceptMode mode) {
  QFileDialog dialog(QApplication::activeWindow(), request.title, QString(), QtFileFilter(request.filter));
  dialog.setFileMode(QFileDialog::AnyFile);
  dialog.setAcceptMode(mode);  // a save dialog asks before it replaces a file
  if (request.appends) dialog.setOption(QFileDialog::DontConfirmOverwrite);
  dialog.setDefaultSuffix(QtFileDialogSuffix(request.defaultExtension));
  if (!request.fileName.isEmpty()) dialog.selectFile(request.fileName);
  if (dialog.exec() != QDialog::Accepted) return {};
  const QStringList files = dialog.selectedFiles();
  // Qt shows a name that is not UTF-8 with its bytes replaced: the file chosen is the
  // one on the disk.
  return files.isEmpty() ? QString() : ChosenFileName(files.first());
}

}  // namespace

QString QtDialogService::openFile(const FileDialogRequest& request) {
  return RunFileDialog(request, QFileDialog::AcceptOpen);
}

QString QtDialogService::saveFile(const FileDialogRequest& request) {
  return RunFileDialog(request, QFileDialog::AcceptSave);
}

void QtDialogService::beep() { QApplication::beep(); }

}  // namespace corvane
