#pragma once
// Every message box, file dialog and beep goes through this service; logic never
// opens a modal dialog itself. The application shows Qt dialogs with the program
// title; tests use a recorder that answers from a script.
#include <QString>

namespace corvane {

inline const QString kProgramTitle = QStringLiteral("Corvane ALS Demonstration");

enum class MessageButtons { Ok, OkCancel };
enum class MessageResult { Ok, Cancel };

struct FileDialogRequest {
  QString title;
  QString fileName;   // proposed name
  QString filter;     // "Description|pattern|Description|pattern"
  QString defaultExtension;
  bool appends = false;  // the chosen file is added to, never replaced: nothing to ask
};

class DialogService {
 public:
  virtual ~DialogService() = default;
  virtual MessageResult message(const QString& text, MessageButtons buttons = MessageButtons::Ok) = 0;
  // Returns the chosen full path, empty when cancelled.
  virtual QString openFile(const FileDialogRequest& request) = 0;
  // A save dialog: asks before an existing file is replaced. Returns the chosen full
  // path, empty when cancelled.
  virtual QString saveFile(const FileDialogRequest& request) = 0;
  virtual void beep() = 0;
};

}  // namespace corvane
