#pragma once
// Dialog service for tests: keeps every message shown and answers from a script.
#include <QString>
#include <QStringList>
#include <deque>
#include <vector>

#include "core/DialogService.h"

namespace corvane::test {

class RecordingDialogs : public DialogService {
 public:
  MessageResult message(const QString& text, MessageButtons buttons = MessageButtons::Ok) override {
    messages.push_back(text);
    if (buttons == MessageButtons::OkCancel && !answers.empty()) {
      const MessageResult r = answers.front();
      answers.pop_front();
      return r;
    }
    return MessageResult::Ok;
  }
  QString openFile(const FileDialogRequest& request) override { return answerFile(request, FileDialogKind::Open); }
  QString saveFile(const FileDialogRequest& request) override { return answerFile(request, FileDialogKind::Save); }
  void beep() override { ++beeps; }

  int count(const QString& text) const { return static_cast<int>(messages.count(text)); }

  QStringList messages;
  std::deque<MessageResult> answers;        // for OK/Cancel boxes, in order; default OK
  std::deque<QString> paths;                // for file dialogs, in order; default cancel
  std::vector<FileDialogRequest> fileRequests;
  enum class FileDialogKind { Open, Save };
  std::vector<FileDialogKind> fileKinds;  // beside fileRequests: which dialog each was
  int beeps = 0;

 private:
  QString answerFile(const FileDialogRequest& request, FileDialogKind kind) {
    fileRequests.push_back(request);
    fileKinds.push_back(kind);
    if (paths.empty()) return {};
    QString path = paths.front();
    paths.pop_front();
    return path;
  }
};

}  // namespace corvane::test
