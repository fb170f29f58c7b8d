#pragma once
// File names are bytes. A name the program is given (an argument, a path typed in a
// box) is decoded as UTF-8, as Qt decodes names, except that a byte that is not part
// of valid UTF-8 is kept as a character of its own (a lone surrogate, U+DC80 + the
// byte's low half); encoding gives those bytes back. So the file opened is the one
// typed, whatever its bytes: "x\xff.txt" stays x\xff.txt, never x\uFFFD.txt.
#include <QByteArray>
#include <QString>

namespace corvane {

QString DecodeFileName(const QByteArray& bytes);
QByteArray EncodeFileName(const QString& name);

// A path as Qt gives it back from a file dialog, where each byte that is not UTF-8
// became U+FFFD, made the file it names again: each such part of it is looked up in
// its folder among the names Qt shows the same way, and taken when exactly one does.
// Any other path comes back as it was.
QString ChosenFileName(const QString& shown);

}  // namespace corvane
