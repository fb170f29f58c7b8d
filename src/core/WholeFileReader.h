#pragma once
// Reads a whole file the program takes as input (a script) with one open and no seek,
// so a pipe, a FIFO, /dev/stdin or "-" give every byte that arrives, and nothing is
// read twice. The open never waits: a FIFO that nobody writes is refused at once.
#include <QByteArray>
#include <QString>

namespace corvane {

struct WholeFileRead {
  bool ok = false;
  bool refused = false;  // a FIFO without a writer, or more than the limit
  QByteArray bytes;      // what was read; on a read failure, what came before it
  QString error;         // the system's reason, or why it was refused
};

// "-" is standard input, read from where it stands. More than `limit` bytes are
// refused, the limit named in the error.
WholeFileRead ReadWholeFile(const QString& path, qint64 limit);

// Waits until `fd` has something to read, or its end, or a signal came: for an input
// the parent left non-blocking (a read gave EAGAIN), read alike as a blocking one.
// False when the descriptor cannot be waited on.
bool WaitUntilReadable(int fd);

// "16 MB": a byte count in the units the program states its limits in.
QString SizeText(qint64 bytes);

}  // namespace corvane
