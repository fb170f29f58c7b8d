#pragma once
// A FIFO that a reader holds open and never reads, as a hung network share behaves: a
// writer's first few pages go in, then nothing more is taken.
#include <QFile>
#include <QString>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace corvane::test {

struct HeldFifo {
  explicit HeldFifo(const QString& path) : path(path) {
    if (::mkfifo(QFile::encodeName(path).constData(), 0600) == 0)
      reader = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK);
  }
  ~HeldFifo() {
    if (reader >= 0) ::close(reader);
  }
  HeldFifo(const HeldFifo&) = delete;
  HeldFifo& operator=(const HeldFifo&) = delete;
  QString path;
  int reader = -1;
};

}  // namespace corvane::test
