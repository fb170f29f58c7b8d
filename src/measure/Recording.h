#pragma once
// The measurement file: one block per "Write to Disk" — a header with the two
// control-register texts, the interval, date, time and sample count, one line per
// sample from index 11 on, and "END". Written through the program's one text writer.
#include <QDateTime>
#include <QString>
#include <QStringList>

#include "core/Program.h"
#include "core/TextFileWriter.h"

namespace corvane {

// Dates and times as the file and the status line show them: 12-17-2026, 11:41:33.
QString RecordingDate(const QDateTime& when);
QString RecordingTime(const QDateTime& when);

struct RecordingHeader {
  QString reg0, reg1, interval;  // the texts exactly as they stand in their boxes
  QDateTime when;
};

// The block's lines for the samples 11 .. SampleIndex - 1 (n = SampleIndex - 11).
QStringList RecordingBlock(const MeasureState& m, const RecordingHeader& header);

// Writes the block, replacing the file or appending to it (a missing file is created).
TextWriteResult WriteRecording(const QString& path, bool append, const QStringList& block,
                               AppendFailure onFailure = AppendFailure::KeepWritten);

// The folder the measurement file is proposed in: the program's folder when the user
// can write it and it is not a system folder (under /usr, /bin, /sbin, /lib or /opt,
// where a package installs it); else the documents folder when it exists; else home.
QString RecordingFolder(const QString& programFolder, const QString& documentsFolder, const QString& homeFolder);

// The measurement file's default: RecordingFolder for the user's own folders, with "/Data.txt".
QString DefaultRecordingPath(const QString& programFolder);

}  // namespace corvane
