#pragma once
// Message boxes with the program title, the file dialogs and the system beep.
#include <QPointer>
#include <QWidget>

#include "core/DialogService.h"

namespace corvane {

// Points the user's settings, where Qt's own dialogs keep their history, at a folder
// of the program's that goes at exit: nothing is written to the user's configuration.
// Once is enough; more calls do nothing.
void KeepDialogHistoryOutOfUserSettings();

class QtDialogService : public DialogService {
 public:
  QtDialogService();
  MessageResult message(const QString& text, MessageButtons buttons = MessageButtons::Ok) override;
  QString openFile(const FileDialogRequest& request) override;
  QString saveFile(const FileDialogRequest& request) override;
  void beep() override;
};

// "Desc|*.a|Desc2|*.b" -> the Qt filter list "Desc (*.a);;Desc2 (*.b)". A pattern "*.*"
// means every file, with or without an extension: it becomes "*".
QString QtFileFilter(const QString& pipeSeparated);

}  // namespace corvane
