// The real message boxes: the program title, OK or OK and Cancel as the message needs,
// and the answer the user gives. The user closes each box from a timer.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QTimer>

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

}  // namespace
}  // namespace corvane::test
