// The real message boxes: the program title, OK or OK and Cancel as the message needs,
// and the answer the user gives. The user closes each box from a timer.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileDialog>
#include <QMessageBox>
#include <QRegularExpression>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>
#include <functional>

#include "ui/QtDialogService.h"

namespace corvane::test {
namespace {

struct Seen {
  QString title, text;
  QMessageBox::StandardButtons buttons;
};

// Once the box is up: note what it shows and press `answer`.
void answerNextBox(Seen& seen, QMessageBox::StandardButton answer) {
  QTimer::singleShot(0, qApp, [&seen, answer] {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    ASSERT_NE(box, nullptr);
    seen = {box->windowTitle(), box->text(), box->standardButtons()};
    if (QAbstractButton* b = box->button(answer)) b->click();
    else box->reject();
  });
}

TEST(QtDialogService, MessageBoxesCarryTheTitleAndTheButtonsAsked) {
  QtDialogService dialogs;
  const struct {
    MessageButtons buttons;
    QMessageBox::StandardButton press;
    QMessageBox::StandardButtons shown;
    MessageResult result;
  } cases[] = {
      {MessageButtons::Ok, QMessageBox::Ok, QMessageBox::Ok, MessageResult::Ok},
      {MessageButtons::OkCancel, QMessageBox::Ok, QMessageBox::Ok | QMessageBox::Cancel, MessageResult::Ok},
      {MessageButtons::OkCancel, QMessageBox::Cancel, QMessageBox::Ok | QMessageBox::Cancel, MessageResult::Cancel},
  };
  for (const auto& c : cases) {
    Seen seen;
    answerNextBox(seen, c.press);
    EXPECT_EQ(dialogs.message(QStringLiteral("USB is not Connected"), c.buttons), c.result);
    EXPECT_EQ(seen.title, QStringLiteral("Corvane ALS Demonstration"));
    EXPECT_EQ(seen.text, QStringLiteral("USB is not Connected"));
    EXPECT_EQ(seen.buttons, c.shown);
  }
}

// Runs `step` with the modal window of kind T once it is up (polled from the event loop).
template <typename T>
void whenModal(std::function<void(T*)> step) {
  QTimer::singleShot(10, qApp, [step] {
    if (auto* w = qobject_cast<T*>(QApplication::activeModalWidget())) {
      step(w);
      return;
    }
    whenModal<T>(step);
  });
}

// The patterns Qt takes from a filter entry: the words inside its last parentheses.
QStringList patternsOf(const QString& entry) {
  const QRegularExpressionMatch m = QRegularExpression(QStringLiteral("\\(([^()]*)\\)$")).match(entry);
  return m.hasMatch() ? m.captured(1).split(QLatin1Char(' '), Qt::SkipEmptyParts) : QStringList();
}

TEST(QtDialogService, FiltersBecomeQtEntriesAndAllFilesMatchesNamesWithoutADot) {
  const struct {
    const char* given;
    const char* qt;
  } cases[] = {
      {"All Files (*.*)|*.*|LXQ653x Data Files(*.txt)|*.txt", "All Files (*);;LXQ653x Data Files(*.txt)"},
      {"Corvane Script Files |*.txt|All Files|*.*", "Corvane Script Files (*.txt);;All Files (*)"},
      {"Comma Delimited (*.CSV)|*.CSV |", "Comma Delimited (*.CSV)"},
      {"PNG Images (*.png)|*.png", "PNG Images (*.png)"},
  };
  for (const auto& c : cases) EXPECT_EQ(QtFileFilter(QString::fromLatin1(c.given)).toStdString(), c.qt) << c.given;

  const QStringList entries = QtFileFilter(QStringLiteral("All Files (*.*)|*.*")).split(QStringLiteral(";;"));
  ASSERT_EQ(entries.size(), 1);
  for (const char* name : {"Data", "Data.txt", "run.2026.log", ".hidden"})
    EXPECT_TRUE(QDir::match(patternsOf(entries[0]), QString::fromLatin1(name))) << name;
}

// The save dialog names an existing file: it asks before replacing it, and "No" keeps
// the dialog open; the open dialog takes the file without asking.
TEST(QtDialogService, SaveDialogAsksBeforeReplacingAFileAndOpenDialogDoesNot) {
  QTemporaryDir dir;
  const QString existing = dir.filePath(QStringLiteral("chart.png"));
  {
    QFile f(existing);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("x");
  }
  QtDialogService dialogs;
  const FileDialogRequest request{QStringLiteral("Save Chart as PNG"), existing, QStringLiteral("PNG Images (*.png)|*.png"),
                                  QStringLiteral("*.png")};

  for (const QMessageBox::StandardButton answer : {QMessageBox::No, QMessageBox::Yes}) {
    QString asked;
    bool stillOpenAfterNo = false;
    whenModal<QFileDialog>([&](QFileDialog* dialog) {
      EXPECT_EQ(dialog->acceptMode(), QFileDialog::AcceptSave);
      EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Save Chart as PNG"));
      whenModal<QMessageBox>([&, dialog](QMessageBox* box) {
        asked = box->text();
        box->button(answer)->click();
        if (answer == QMessageBox::No)
          QTimer::singleShot(20, qApp, [&, dialog] {
            stillOpenAfterNo = dialog->isVisible();
            dialog->reject();
          });
      });
      static_cast<QDialog*>(dialog)->accept();
    });
    const QString chosen = dialogs.saveFile(request);
    EXPECT_TRUE(asked.contains(QStringLiteral("chart.png"))) << asked.toStdString();
    if (answer == QMessageBox::No) {
      EXPECT_TRUE(stillOpenAfterNo);
      EXPECT_EQ(chosen, QString());
    } else {
      EXPECT_EQ(QFileInfo(chosen), QFileInfo(existing));
    }
  }

  bool askedOnOpen = false;
  whenModal<QFileDialog>([&](QFileDialog* dialog) {
    EXPECT_EQ(dialog->acceptMode(), QFileDialog::AcceptOpen);
    QTimer::singleShot(50, qApp, [&] {
      // A question would be the modal window now.
      if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
        askedOnOpen = true;
        box->button(QMessageBox::Yes)->click();
      }
    });
    static_cast<QDialog*>(dialog)->accept();
  });
  EXPECT_EQ(QFileInfo(dialogs.openFile(request)), QFileInfo(existing));
  QEventLoop settle;
  QTimer::singleShot(80, &settle, &QEventLoop::quit);
  settle.exec();
  EXPECT_FALSE(askedOnOpen);

  // A file that is only added to is not replaced: its save dialog does not ask.
  FileDialogRequest appending = request;
  appending.appends = true;
  whenModal<QFileDialog>([&](QFileDialog* dialog) {
    EXPECT_EQ(dialog->acceptMode(), QFileDialog::AcceptSave);
    EXPECT_TRUE(dialog->testOption(QFileDialog::DontConfirmOverwrite));
    static_cast<QDialog*>(dialog)->accept();
  });
  EXPECT_EQ(QFileInfo(dialogs.saveFile(appending)), QFileInfo(existing));
}

// Qt's file dialog keeps its history in the user's settings as it closes: none of
// it lands in the user's configuration folder.
TEST(QtDialogService, FileDialogsWriteNothingToTheUsersConfigurationFolder) {
  const QString config = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
  const QFileInfo before(config + QStringLiteral("/QtProject.conf"));
  QtDialogService dialogs;
  const FileDialogRequest request{QStringLiteral("Select Script File to Open"), QString(),
                                  QStringLiteral("Corvane Script Files |*.txt|All Files|*.*"), QStringLiteral("*.txt")};
  for (const bool save : {false, true}) {
    whenModal<QFileDialog>([](QFileDialog* dialog) { dialog->reject(); });
    EXPECT_EQ(save ? dialogs.saveFile(request) : dialogs.openFile(request), QString());
  }
  const QString kept = QSettings(QSettings::UserScope, QStringLiteral("QtProject")).fileName();
  EXPECT_FALSE(kept.startsWith(config + QLatin1Char('/'))) << kept.toStdString();
  const QFileInfo after(config + QStringLiteral("/QtProject.conf"));
  EXPECT_EQ(after.exists(), before.exists());
  if (before.exists()) {
    EXPECT_EQ(after.lastModified(), before.lastModified());
  }
}

}  // namespace
}  // namespace corvane::test
