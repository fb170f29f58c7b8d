#include "core/FileNames.h"

#include <QStringList>

#include <dirent.h>

namespace corvane {

namespace {

constexpr char16_t kEscapeBase = 0xDC00;

// The length of the valid UTF-8 sequence at `at`, or 0 when the byte there starts none.
qsizetype Utf8Sequence(const QByteArray& bytes, qsizetype at) {
  const auto byte = [&](qsizetype i) { return static_cast<unsigned char>(bytes[i]); };
  const unsigned char lead = byte(at);
  if (lead < 0x80) return 1;
  qsizetype length = 0;
  unsigned min = 0;
  if ((lead & 0xE0) == 0xC0) length = 2, min = 0x80;
  else if ((lead & 0xF0) == 0xE0) length = 3, min = 0x800;
  else if ((lead & 0xF8) == 0xF0) length = 4, min = 0x10000;
  else return 0;
  if (at + length > bytes.size()) return 0;
  unsigned code = lead & (0x7F >> length);
  for (qsizetype i = 1; i < length; ++i) {
    if ((byte(at + i) & 0xC0) != 0x80) return 0;
    code = (code << 6) | (byte(at + i) & 0x3F);
  }
  // Overlong forms, surrogates and values past Unicode are not valid UTF-8.
  if (code < min || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return 0;
  return length;
}

}  // namespace

QString DecodeFileName(const QByteArray& bytes) {
  QString name;
  name.reserve(bytes.size());
  qsizetype run = 0;  // start of the valid run being gathered
  qsizetype at = 0;
  const auto flush = [&](qsizetype end) {
    if (end > run) name += QString::fromUtf8(bytes.constData() + run, end - run);
  };
  while (at < bytes.size()) {
    if (const qsizetype n = Utf8Sequence(bytes, at); n > 0) {
      at += n;
      continue;
    }
    flush(at);
    name += QChar(static_cast<char16_t>(kEscapeBase + static_cast<unsigned char>(bytes[at])));
    run = ++at;
  }
  flush(at);
  return name;
}

QByteArray EncodeFileName(const QString& name) {
  QByteArray bytes;
  bytes.reserve(name.size());
  qsizetype run = 0;
  for (qsizetype i = 0; i < name.size(); ++i) {
    const char16_t c = name[i].unicode();
    // A lone low surrogate U+DC80..U+DCFF is an escaped byte; one after a high
    // surrogate is half of a character.
    const bool paired = i > 0 && QChar::isHighSurrogate(name[i - 1].unicode());
    if (c >= kEscapeBase + 0x80 && c <= kEscapeBase + 0xFF && !paired) {
      bytes += name.mid(run, i - run).toUtf8();
      bytes += static_cast<char>(c - kEscapeBase);
      run = i + 1;
    }
  }
  bytes += name.mid(run).toUtf8();
  return bytes;
}

QString ChosenFileName(const QString& shown) {
  constexpr QChar kReplaced(0xFFFD);
  if (!shown.contains(kReplaced)) return shown;
  const QStringList parts = shown.split(QLatin1Char('/'));
  QString path = parts.first();  // empty for an absolute path
  for (qsizetype i = 1; i < parts.size(); ++i) {
    QString part = parts[i];
    if (part.contains(kReplaced)) {
      QString found;
      int matches = 0;
      if (DIR* folder = ::opendir(path.isEmpty() ? "/" : EncodeFileName(path).constData())) {
        while (const dirent* entry = ::readdir(folder)) {
          const QByteArray name(entry->d_name);
          if (QString::fromUtf8(name) == part) {
            found = DecodeFileName(name);
            ++matches;
          }
        }
        ::closedir(folder);
      }
      if (matches == 1) part = found;
    }
    path += QLatin1Char('/') + part;
  }
  return path;
}

}  // namespace corvane
