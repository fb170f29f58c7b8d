#pragma once
// The program's text and number rules. Every form uses these, never its own formatting.
#include <QDate>
#include <QString>
#include <QTime>
#include <QStringList>
#include <cstdint>

namespace corvane {

struct Colours;

// Leading hexadecimal digits (either case) as a 16-bit two's-complement number;
// 0 when the text does not start with one. "FFFF" is -1, "1FF" is 511 (0xFF as a byte).
std::int16_t HexVal(const QString& text);

// Cuts `text` into `fields` (element k stands for index lowerBound + k), after appending
// the delimiter to `text`. Every element is emptied first; surplus fields are dropped.
// Returns the index of the last element filled, 0 when the text is too short.
int SplitFields(QString& text, QStringList& fields, int lowerBound, const QString& delimiter);

// Sets the lamp colour indices: ClrOk 10, ClrFail 12, ClrAlt 2 (ClrOff stays 0).
void InitColours(Colours& colours);

// Upper-case hexadecimal without padding (the 16-bit pattern for small negatives).
QString HexText(std::int32_t value);
// Two upper-case hexadecimal digits of the low byte ("05", "A0").
QString Hex2(std::int32_t value);
// Four hexadecimal digits of a 16-bit word ("0005", "12AB").
QString Hex4(std::int32_t value);

// Signed decimal text: a blank before zero and positives, "-" before negatives;
// whole values without a point, fractions with up to 15 significant digits.
QString SignedText(double value);
// The same without the leading blank ("4095", "-100").
QString PlainText(double value);
// Microseconds as milliseconds with three decimals, exactly ("12.345", "-0.001").
QString MillisecondsText(std::int64_t us);
// Milliseconds since 1970-01-01 00:00 UTC as ISO 8601 UTC with milliseconds
// ("2027-01-04T22:10:05.123Z").
QString UtcText(std::int64_t msSinceEpoch);

// The numeric value a text starts with (blanks ignored, optional sign, fraction,
// exponent, &H / &O prefixes); 0 when it starts with none.
double LeadingNumber(const QString& text);
// True when the whole text (blanks aside) is one number.
bool IsNumeric(const QString& text);

// Whole number nearest to `value`, halves to the even neighbour (2.5 -> 2, 3.5 -> 4).
std::int32_t RoundHalfEven(double value);

// Display patterns: "######" (whole, empty for 0), "######.00" (two decimals, ".00"
// for 0), "00000" (at least five digits, a minus sign kept in front).
QString FormatWhole(double value);
QString FormatTwoDecimals(double value);
QString FormatFiveDigits(double value);

// Date and time of day in the system's own formats (status lines the user reads, not
// file fields): the short date, and the time with its seconds.
QString SystemDateText(const QDate& date);
QString SystemTimeText(const QTime& time);

}  // namespace corvane
