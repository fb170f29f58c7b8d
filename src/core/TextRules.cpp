/*
 * Turns text into numbers and numbers into text for the rest of the program. Reading goes through
 * parseLeading, which drops blanks, tries a plain whole number, then the &H and &O forms, then a
 * decimal; LeadingNumber keeps the value and IsNumeric keeps only whether the whole text was used.
 * Number writing avoids the system locale, so the same value gives the same text on every machine,
 * whereas SystemDateText and SystemTimeText follow the user's settings. Nothing is shared between
 * calls, and only SplitFields and InitColours change what the caller passes in.
 */
#include "core/TextRules.h"

#include <QLocale>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <iterator>

#include "core/Program.h"

namespace corvane {

namespace {

// The value of one hexadecimal digit in either case, or -1, which HexVal and parseLeading use as
// their signal to stop.
int hexDigit(QChar c) {
  if (c >= QLatin1Char('0') && c <= QLatin1Char('9')) return c.unicode() - '0';
  if (c >= QLatin1Char('a') && c <= QLatin1Char('f')) return c.unicode() - 'a' + 10;
  if (c >= QLatin1Char('A') && c <= QLatin1Char('F')) return c.unicode() - 'A' + 10;
  return -1;
}

// Only these four characters count as blank; other spaces, such as a no-break space, stay in the
// text and end a number.
bool isBlank(QChar c) { return c == QLatin1Char(' ') || c == QLatin1Char('\t') || c == QLatin1Char('\n') || c == QLatin1Char('\r'); }

// Parses the number a text starts with. `consumedAll` tells whether nothing but
// blanks follows it.
// A plain whole number (blanks anywhere, a sign, up to 15 digits) read directly: the
// collection reads its boxes back on every pass. Anything else is left to the full
// reading below, which gives the same value for these.
bool parsePlainWhole(const QString& raw, double* value) {
  std::int64_t v = 0;
  int digits = 0;
  bool negative = false, signSeen = false;
  for (QChar c : raw) {
    if (isBlank(c)) continue;
    const char16_t u = c.unicode();
    if (u >= u'0' && u <= u'9') {
      // Leading zeros count too. Fifteen digits stay below 2^53, so the conversion to double is
      // exact; a longer number goes to the full reading.
      if (++digits > 15) return false;
      v = v * 10 + (u - u'0');
    } else if ((u == u'+' || u == u'-') && !signSeen && digits == 0) {
      negative = u == u'-';
      signSeen = true;
    } else {
      // "5-3" and "2.5" end here with `value` untouched, and parseLeading starts again from the
      // raw text.
      return false;
    }
  }
  if (digits == 0) return false;
  *value = negative ? -static_cast<double>(v) : static_cast<double>(v);
  return true;
}

// Without a number it returns 0 with `found` false, so the value alone cannot tell "0" from "abc".
// Blanks are dropped even between digits: "1 2.5" reads as 12.5.
double parseLeading(const QString& raw, bool* found, bool* consumedAll) {
  if (double v = 0; parsePlainWhole(raw, &v)) {
    *found = *consumedAll = true;
    return v;
  }
  QString s;
  s.reserve(raw.size());
  for (QChar c : raw)
    if (!isBlank(c)) s.append(c);
  *found = false;
  *consumedAll = false;
  int i = 0;
  const int n = static_cast<int>(s.size());
  if (n >= 2 && s[0] == QLatin1Char('&') && (s[1] == QLatin1Char('H') || s[1] == QLatin1Char('h'))) {
    i = 2;
    std::int64_t v = 0;
    int digits = 0;
    // A ninth digit stays unread, which leaves `consumedAll` false and keeps the value within 32
    // bits.
    while (i < n && hexDigit(s[i]) >= 0 && digits < 8) {
      v = v * 16 + hexDigit(s[i]);
      ++i;
      ++digits;
    }
    *found = digits > 0;
    *consumedAll = *found && i == n;
    // The number of digits written chooses the width of the sign: up to four are read as 16 bits,
    // more as 32. So &HFFFF is -1, &H0FFFF is 65535 and &HFFFFFFFF is -1.
    if (digits <= 4 && v >= 0x8000) v -= 0x10000;
    else if (digits > 4 && v >= 0x80000000LL) v -= 0x100000000LL;
    return static_cast<double>(v);
  }
  if (n >= 2 && s[0] == QLatin1Char('&') && (s[1] == QLatin1Char('O') || s[1] == QLatin1Char('o'))) {
    i = 2;
    std::int64_t v = 0;
    int digits = 0;
    while (i < n && s[i] >= QLatin1Char('0') && s[i] <= QLatin1Char('7') && digits < 11) {
      v = v * 8 + (s[i].unicode() - '0');
      ++i;
      ++digits;
    }
    *found = digits > 0;
    *consumedAll = *found && i == n;
    return static_cast<double>(v);
  }
  std::string text;
  if (i < n && (s[i] == QLatin1Char('+') || s[i] == QLatin1Char('-'))) text.push_back(static_cast<char>(s[i++].unicode()));
  int mantissaDigits = 0;
  // isDigit also accepts digits of other scripts; the bound keeps to ASCII, which the cast to char
  // needs.
  while (i < n && s[i].isDigit() && s[i].unicode() < 128) {
    text.push_back(static_cast<char>(s[i++].unicode()));
    ++mantissaDigits;
  }
  if (i < n && s[i] == QLatin1Char('.')) {
    text.push_back('.');
    ++i;
    while (i < n && s[i].isDigit() && s[i].unicode() < 128) {
      text.push_back(static_cast<char>(s[i++].unicode()));
      ++mantissaDigits;
    }
  }
  // Digits on either side of the point are enough, so "5." and ".5" are numbers, but a lone sign
  // or point is not.
  if (mantissaDigits == 0) return 0.0;
  *found = true;
  // strtod does not know a D exponent, so it is rewritten with e: "1D3" becomes "1e3" and gives
  // 1000.
  if (i < n && (s[i] == QLatin1Char('e') || s[i] == QLatin1Char('E') || s[i] == QLatin1Char('d') || s[i] == QLatin1Char('D'))) {
    int j = i + 1;
    std::string exponent = "e";
    if (j < n && (s[j] == QLatin1Char('+') || s[j] == QLatin1Char('-'))) exponent.push_back(static_cast<char>(s[j++].unicode()));
    int expDigits = 0;
    while (j < n && s[j].isDigit() && s[j].unicode() < 128) {
      exponent.push_back(static_cast<char>(s[j++].unicode()));
      ++expDigits;
    }
    // `i` moves past the exponent only when it has digits. "1e+" gives 1 and leaves "e+" unread,
    // so IsNumeric refuses it.
    if (expDigits > 0) {
      text += exponent;
      i = j;
    }
  }
  *consumedAll = i == n;
  return std::strtod(text.c_str(), nullptr);
}

// The digits of a whole number below 1e15, after `prefix` (no character when 0), made
// in one string.
QString wholeText(std::int64_t value, char16_t prefix) {
  char16_t buffer[24];
  char16_t* end = buffer + std::size(buffer);
  char16_t* at = end;
  // Negating as unsigned also holds for the lowest 64-bit value, which has no positive
  // counterpart.
  std::uint64_t magnitude = value < 0 ? 0 - static_cast<std::uint64_t>(value) : static_cast<std::uint64_t>(value);
  do {
    *--at = static_cast<char16_t>(u'0' + magnitude % 10);
    magnitude /= 10;
  } while (magnitude != 0);
  if (value < 0) *--at = u'-';
  if (prefix != 0) *--at = prefix;
  return QString(reinterpret_cast<const QChar*>(at), end - at);
}

// The bound lets callers cast to 64 bits; NaN and the infinities fail the test.
bool isSmallWhole(double value) { return std::floor(value) == value && std::fabs(value) < 1e15; }

QString numberText(double value) {
  if (value == 0) return QStringLiteral("0");
  if (std::isnan(value)) return QStringLiteral("NaN");
  if (std::isinf(value)) return value > 0 ? QStringLiteral("Infinity") : QStringLiteral("-Infinity");
  if (isSmallWhole(value)) return wholeText(static_cast<std::int64_t>(value), 0);
  // 15 significant digits, trailing zeros dropped, always with a point (never the
  // system locale's decimal comma).
  return QString::number(value, 'G', 15);
}

}  // namespace

// Reads up to the first character that is no hexadecimal digit and keeps the low 16 bits as a
// signed value: "FFFF" gives -1, "12345" gives 0x2345, an empty text 0.
std::int16_t HexVal(const QString& text) {
  std::uint32_t v = 0;
  for (QChar c : text) {
    const int d = hexDigit(c);
    if (d < 0) break;
    v = (v << 4) | static_cast<std::uint32_t>(d);
  }
  return static_cast<std::int16_t>(static_cast<std::uint16_t>(v & 0xFFFF));
}

// Fills `fields`, whose size the caller sets, and returns the index of the last one filled,
// counted from `lowerBound`, or 0 when there is nothing to split. The caller's text keeps the
// delimiter appended here, which closes the last field. With "a,b", a comma and lower bound 1, the
// fields are "a" and "b" and the result is 2. Text beyond the last field is dropped.
int SplitFields(QString& text, QStringList& fields, int lowerBound, const QString& delimiter) {
  for (QString& f : fields) f.clear();
  text.append(delimiter);
  if (text.size() <= 1 || fields.isEmpty() || delimiter.isEmpty()) return 0;
  const int upperBound = lowerBound + static_cast<int>(fields.size()) - 1;
  const int length = static_cast<int>(text.size());
  int pos = 0;  // 0-based position of the current character
  int element = lowerBound;
  int lastFilled = 0;
  while (true) {
    int found = static_cast<int>(text.indexOf(delimiter, pos, Qt::CaseSensitive));
    if (found < 0) found = length;
    fields[element - lowerBound] = text.mid(pos, found - pos);
    lastFilled = element;
    pos = found + 1;
    ++element;
    // 1-based position pos + 1 has reached the text's length
    if (pos + 1 >= length || element > upperBound) break;
  }
  return lastFilled;
}

void InitColours(Colours& colours) {
  colours.ClrOk = 10;
  colours.ClrFail = 12;
  colours.ClrAlt = 2;
}

// Negative values that fit 16 bits get four digits, lower ones eight: -1 gives FFFF, -32769 gives
// FFFF7FFF.
QString HexText(std::int32_t value) {
  if (value < 0 && value >= -32768) return QString::number(static_cast<std::uint16_t>(value), 16).toUpper();
  return QString::number(static_cast<std::uint32_t>(value), 16).toUpper();
}

namespace {
// The low `digits` hexadecimal digits of `value`, upper case, padded with zeros. Written
// digit by digit: the collection formats several of these on every pass.
QString fixedHex(std::uint32_t value, int digits) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  QString text(digits, Qt::Uninitialized);
  QChar* out = text.data();
  for (int i = digits - 1; i >= 0; --i, value >>= 4) out[i] = QLatin1Char(kDigits[value & 0xFu]);
  return text;
}
}  // namespace

QString Hex2(std::int32_t value) { return fixedHex(static_cast<std::uint32_t>(value), 2); }

QString Hex4(std::int32_t value) { return fixedHex(static_cast<std::uint32_t>(value), 4); }

// Values that are not negative get a space where the minus would stand: 5 gives " 5", -5 gives
// "-5".
QString SignedText(double value) {
  if (value > 0 && isSmallWhole(value)) return wholeText(static_cast<std::int64_t>(value), u' ');
  const QString s = numberText(value);
  return value < 0 ? s : QLatin1Char(' ') + s;
}

QString PlainText(double value) { return numberText(value); }

// The sign is set apart because dividing -5 by 1000 would lose it; -5 gives "-0.005" and 1234567
// gives "1234.567".
QString MillisecondsText(std::int64_t us) {
  const std::uint64_t magnitude = us < 0 ? 0 - static_cast<std::uint64_t>(us) : static_cast<std::uint64_t>(us);
  const QString text = QStringLiteral("%1.%2").arg(magnitude / 1000).arg(magnitude % 1000, 3, 10, QLatin1Char('0'));
  return us < 0 ? QLatin1Char('-') + text : text;
}

QString UtcText(std::int64_t msSinceEpoch) {
  using namespace std::chrono;
  const sys_time<milliseconds> t{milliseconds{msSinceEpoch}};
  // Rounding down rather than towards zero keeps the time of day positive before 1970: -1 gives
  // 1969-12-31T23:59:59.999Z.
  const sys_days day = floor<days>(t);
  const year_month_day date{day};
  const hh_mm_ss<milliseconds> time{t - day};
  char text[40];
  std::snprintf(text, sizeof text, "%04d-%02u-%02uT%02d:%02d:%02d.%03dZ", static_cast<int>(date.year()),
                static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()), static_cast<int>(time.hours().count()),
                static_cast<int>(time.minutes().count()), static_cast<int>(time.seconds().count()),
                static_cast<int>(time.subseconds().count()));
  return QString::fromLatin1(text);
}

double LeadingNumber(const QString& text) {
  bool found = false, all = false;
  return parseLeading(text, &found, &all);
}

bool IsNumeric(const QString& text) {
  bool found = false, all = false;
  parseLeading(text, &found, &all);
  return found && all;
}

// 2.5 gives 2 and 3.5 gives 4. Results beyond the 32-bit range are held at its ends before the
// cast, which would be undefined for them.
std::int32_t RoundHalfEven(double value) {
  const double r = std::nearbyint(value);  // default rounding mode: to nearest, ties to even
  if (r >= 2147483647.0) return 2147483647;
  if (r <= -2147483648.0) return -2147483647 - 1;
  return static_cast<std::int32_t>(r);
}

namespace {
// Display patterns round halves away from zero.
double roundAway(double value, int decimals) {
  const double scale = std::pow(10.0, decimals);
  return std::round(value * scale) / scale;
}
}  // namespace

// Anything that rounds to zero gives an empty text: 0.4 shows nothing, 0.5 shows "1".
QString FormatWhole(double value) {
  const double r = roundAway(value, 0);
  if (r == 0) return QString();
  return QString::number(static_cast<qint64>(r));
}

// No zero stands before the point: 0.05 gives ".05" and -0.5 gives "-.50". The sign comes from the
// rounded value, so -0.001 gives ".00" without a minus.
QString FormatTwoDecimals(double value) {
  const double r = roundAway(value, 2);
  if (std::fabs(r) < 1e12) {
    // Hundredths counted directly: r lies within far less than half a hundredth of a
    // whole number of them, so this is the text the general formatting gives.
    const auto hundredths = static_cast<std::int64_t>(std::llround(std::fabs(r) * 100.0));
    const std::int64_t whole = hundredths / 100;
    const auto cents = static_cast<int>(hundredths % 100);
    QString s = whole == 0 ? QString() : wholeText(whole, 0);
    const char16_t tail[3] = {u'.', static_cast<char16_t>(u'0' + cents / 10), static_cast<char16_t>(u'0' + cents % 10)};
    s.append(reinterpret_cast<const QChar*>(tail), 3);
    return r < 0 ? QLatin1Char('-') + s : s;
  }
  QString s = QString::number(std::fabs(r), 'f', 2);
  if (s.startsWith(QLatin1String("0."))) s.remove(0, 1);
  return r < 0 ? QLatin1Char('-') + s : s;
}

// The sign is not counted in the five digits, and longer numbers are not cut: -42 gives "-00042",
// 123456 stays whole.
QString FormatFiveDigits(double value) {
  const double r = roundAway(value, 0);
  const QString digits = QStringLiteral("%1").arg(static_cast<qint64>(std::fabs(r)), 5, 10, QLatin1Char('0'));
  return r < 0 ? QLatin1Char('-') + digits : digits;
}

QString SystemDateText(const QDate& date) { return QLocale::system().toString(date, QLocale::ShortFormat); }

QString SystemTimeText(const QTime& time) {
  // The long format carries the seconds; a time zone it may add means nothing for a time of day.
  QString format = QLocale::system().timeFormat(QLocale::LongFormat);
  // Taking the zone out of "HH:mm:ss t" leaves a space at the end, which the trim below removes.
  format.remove(QLatin1Char('t'));
  return QLocale::system().toString(time, format.trimmed());
}

}  // namespace corvane
