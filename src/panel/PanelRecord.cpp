// "Save Measurements to File": Browse and Write to Disk.
#include <QAbstractButton>
#include <QDateTime>

#include "core/TextRules.h"
#include "core/DialogService.h"
#include "measure/Recording.h"
#include "panel/frmLXQ6540.h"

namespace corvane {

// An empty result means nothing was chosen, and the path already in the box is kept.
void frmLXQ6540::cmdBrowse_Click() {
  if (!p_.env.dialogs) return;
  FileDialogRequest request;
  request.title = QStringLiteral("Select File For Recording");
  request.filter = QStringLiteral("All Files (*.*)|*.*|LXQ653x Data Files") + QStringLiteral("(*.txt)|*.txt");
  request.defaultExtension = QStringLiteral("*.txt");
  const QString chosen = p_.env.dialogs->openFile(request);
  if (!chosen.isEmpty()) surface_.setText(QStringLiteral("txtFilePath"), chosen);
}

// Writes the collected samples to the file named in txtFilePath. At least 20 samples are required,
// and the count reported is SampleIndex less 10, so the smallest recording reports 10 sets.
void frmLXQ6540::cmdStartRec_Click(int /*index*/) {
  auto& m = p_.measure;
  if (m.SampleIndex < 20) {
    if (p_.env.dialogs) p_.env.dialogs->message(QStringLiteral("Save More Measurements"));
    return;
  }
  m.CollectRunning = false;  // a running collection ends at its next test
  QWidget* start = surface_.widget(QStringLiteral("cmdCollectData"));
  // Collecting can't be started while the file is being written. The button is enabled again at
  // the end, whether or not the write succeeded.
  if (start) start->setEnabled(false);

  // The settings are read from the boxes at the moment of saving, not from when the samples were
  // taken.
  RecordingHeader header;
  header.reg0 = surface_.text(QStringLiteral("txtRegHex_0"));
  header.reg1 = surface_.text(QStringLiteral("txtRegHex_1"));
  header.interval = surface_.text(QStringLiteral("txtInterval"));
  // Taken once, so the file's header and the message in Label18 carry the same time.
  header.when = QDateTime::currentDateTime();
  const TextWriteResult result =
      WriteRecording(surface_.text(QStringLiteral("txtFilePath")), surface_.isChecked(QStringLiteral("chkAppend")),
                     RecordingBlock(m, header),
                     p_.env.appendsTakenBack ? AppendFailure::TakeBack : AppendFailure::KeepWritten);
  if (result.ok) {
    surface_.setText(QStringLiteral("Label18"), SignedText(m.SampleIndex - 10) +
                                                    QStringLiteral(" Measurement set(s) written: ") +
                                                    RecordingDate(header.when) + QLatin1Char(' ') +
                                                    RecordingTime(header.when));
  } else if (p_.env.dialogs) {
    p_.env.dialogs->message(result.error);
  }
  if (start) start->setEnabled(true);
}

}  // namespace corvane
