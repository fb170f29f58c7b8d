/*
 * Pins down the exact texts and values that small conversion helpers give, among them hexadecimal,
 * decimal, rounded and UTC forms. Tables of literal inputs and results fix the edge cases by hand,
 * while two loops compare the helpers with expectations built from Qt's own number formatting over
 * wide ranges. The tests share no state, so they can run singly or in any order. The value
 * streamed after a check names the failing input.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

#include "core/TextRules.h"
#include "core/Program.h"

using namespace corvane;

// Reading stops at the first character that is not a hex digit, so "1G" gives 1, and " 5" gives 0
// because the blank already stops it. Four digits wrap at 0x8000: "FFFF" is 65535 - 65536 = -1.
TEST(TextRules, HexValReadsLeadingDigitsAsSixteenBitTwosComplement) {
  struct Case { const char* text; int expected; };
  const Case cases[] = {
      {"88", 136}, {"0a", 10}, {"", 0}, {"1G", 1}, {"FFFF", -1}, {"8000", -32768}, {"7FFF", 32767},
      {"1FF", 511}, {"zz", 0}, {"a5", 165}, {" 5", 0}, {"Fe", 254},
  };
  for (const auto& c : cases) EXPECT_EQ(HexVal(QString::fromLatin1(c.text)), c.expected) << c.text;
  EXPECT_EQ(HexVal(QStringLiteral("1FF")) & 0xFF, 0xFF);
}

TEST(TextRules, SplitFieldsCutsAtDelimiterAndDropsFinalEmptyField) {
  struct Case { const char* text; const char* delimiter; int size; int expected; std::vector<const char*> fields; };
  const Case cases[] = {
      {"A,B", ",", 10, 2, {"A", "B"}},
      {"A,,B", ",", 10, 3, {"A", "", "B"}},
      {"A,B,", ",", 10, 2, {"A", "B"}},
      {"", ",", 10, 0, {}},
      {"A", ",", 10, 1, {"A"}},
      {"1,2,3,4,5", ",", 3, 3, {"1", "2", "3"}},
      {"10,55,55", ",", 11, 3, {"10", "55", "55"}},
  };
  for (const auto& c : cases) {
    QString text = QString::fromLatin1(c.text);
    QStringList fields;
    // Stale entries show that the call clears what it does not fill: for "A" with ten elements,
    // the first becomes "A" and the other nine must come back empty.
    for (int i = 0; i < c.size; ++i) fields << QStringLiteral("old");
    EXPECT_EQ(SplitFields(text, fields, 1, QString::fromLatin1(c.delimiter)), c.expected) << c.text;
    // The call changes its argument, so each case works on its own copy: "A,B," ends as "A,B,,"
    // yet still counts 2 fields.
    EXPECT_EQ(text, QString::fromLatin1(c.text) + QString::fromLatin1(c.delimiter)) << "caller's text gets the delimiter";
    for (int i = 0; i < c.size; ++i) {
      // QString compares null and empty as equal, so this accepts either for an empty or cleared
      // field.
      const QString want = i < static_cast<int>(c.fields.size()) ? QString::fromLatin1(c.fields[static_cast<std::size_t>(i)]) : QString();
      EXPECT_EQ(fields[i], want) << c.text << " element " << i + 1;
    }
  }
}

TEST(TextRules, InitColoursSetsPaletteIndices) {
  Colours c;
  InitColours(c);
  EXPECT_EQ(c.ClrOff, 0);
  EXPECT_EQ(c.ClrOk, 10);
  EXPECT_EQ(c.ClrFail, 12);
  EXPECT_EQ(c.ClrAlt, 2);
}

TEST(TextRules, HexFormsAreUpperCaseAndPadded) {
  EXPECT_EQ(Hex2(5), "05");
  EXPECT_EQ(Hex2(0xA0), "A0");
  EXPECT_EQ(Hex2(0x1FF), "FF");
  EXPECT_EQ(Hex4(0x0005), "0005");
  EXPECT_EQ(Hex4(0x12AB), "12AB");
  // Every word and byte, and values beyond them and below zero: the low digits, upper
  // case, zero-padded.
  for (std::int32_t v = -70000; v <= 70000; ++v) {
    // Conversion to unsigned wraps modulo 2^32, which keeps the low bits of negative values:
    // -70000 gives the word EE90 and the byte 90.
    const auto word = static_cast<std::uint32_t>(v) & 0xFFFFu;
    const auto byte = static_cast<std::uint32_t>(v) & 0xFFu;
    ASSERT_EQ(Hex4(v), QString::number(word, 16).rightJustified(4, QLatin1Char('0')).toUpper()) << v;
    ASSERT_EQ(Hex2(v), QString::number(byte, 16).rightJustified(2, QLatin1Char('0')).toUpper()) << v;
  }
  EXPECT_EQ(HexText(0x5), "5");
  EXPECT_EQ(HexText(0x8), "8");
  // No padding here, unlike the fixed-width forms, but a negative value still shows its
  // sixteen-bit pattern.
  EXPECT_EQ(HexText(-1), "FFFF");
  EXPECT_EQ(HexText(255), "FF");
}

TEST(TextRules, SignedAndPlainDecimalText) {
  struct Case { double value; const char* signedText; const char* plainText; };
  const Case cases[] = {
      {0, " 0", "0"},
      {40, " 40", "40"},
      {-100, "-100", "-100"},
      {4095, " 4095", "4095"},
      {301.26953125, " 301.26953125", "301.26953125"},
      {63999.0234375, " 63999.0234375", "63999.0234375"},
      {-2047, "-2047", "-2047"},
      {1.0 / 3.0, " 0.333333333333333", "0.333333333333333"},
  };
  for (const auto& c : cases) {
    // A value that is not negative gets a blank where the minus would stand. Both forms keep at
    // most 15 significant digits, as the third of 1 shows.
    EXPECT_EQ(SignedText(c.value), QString::fromLatin1(c.signedText));
    EXPECT_EQ(PlainText(c.value), QString::fromLatin1(c.plainText));
  }
}

TEST(TextRules, LeadingNumberAndNumericTest) {
  struct Case { const char* text; double value; bool numeric; };
  const Case cases[] = {
      {"50", 50, true},     {"  12abc", 12, false}, {"abc", 0, false}, {"", 0, false},
      {"-100", -100, true}, {" 8 ", 8, true},       {"1.5", 1.5, true}, {"&H10", 16, true},
      {"1e3", 1000, true},  {"NA", 0, false},       {"-", 0, false},   {".5", 0.5, true},
  };
  for (const auto& c : cases) {
    EXPECT_DOUBLE_EQ(LeadingNumber(QString::fromLatin1(c.text)), c.value) << c.text;
    // A result of 0 alone cannot tell "0" from unreadable text; this second check does. "  12abc"
    // reads as 12 but is not numeric, since the whole text must form a number.
    EXPECT_EQ(IsNumeric(QString::fromLatin1(c.text)), c.numeric) << c.text;
  }
}

TEST(TextRules, RoundHalfEvenGoesToTheEvenNeighbour) {
  EXPECT_EQ(RoundHalfEven(2.5), 2);
  EXPECT_EQ(RoundHalfEven(3.5), 4);
  EXPECT_EQ(RoundHalfEven(-2.5), -2);
  EXPECT_EQ(RoundHalfEven(1001.5), 1002);
  EXPECT_EQ(RoundHalfEven(1000.5), 1000);
  EXPECT_EQ(RoundHalfEven(409.6), 410);
  EXPECT_EQ(RoundHalfEven(2.4999), 2);
}

TEST(TextRules, DisplayPatterns) {
  EXPECT_EQ(FormatWhole(0), "");
  EXPECT_EQ(FormatWhole(1234.4), "1234");
  EXPECT_EQ(FormatWhole(-5), "-5");
  EXPECT_EQ(FormatTwoDecimals(0), ".00");
  EXPECT_EQ(FormatTwoDecimals(63999.0234375), "63999.02");
  EXPECT_EQ(FormatTwoDecimals(0.5), ".50");
  EXPECT_EQ(FormatFiveDigits(410), "00410");
  EXPECT_EQ(FormatFiveDigits(-25000), "-25000");
  // The sign stands outside the five padded digits, so this text has six characters.
  EXPECT_EQ(FormatFiveDigits(-100), "-00100");
  EXPECT_EQ(FormatFiveDigits(0), "00000");
}

// The texts made directly (whole numbers, hundredths) and the plain whole numbers read
// directly are those the general formatting and reading give, over a wide spread of
// values, edges and halves included.
TEST(TextRules, DirectTextsAndReadingsMatchTheGeneralOnes) {
  // The fixed seed repeats the same values on each run, so a failure can be reproduced.
  std::mt19937_64 random(11);
  std::vector<double> values = {0.005, 0.015, -0.005, 0.994999, 0.995, 1.005, 2.675, 99.995, 999999999999.99,
                                1e11 + 0.125, -1e11 - 0.375, 4294967295.0, -2147483648.0, 999999999999999.0,
                                -999999999999999.0, 1e15, 123456789.005};
  for (int i = 0; i < 20000; ++i) {
    // Powers from 10^0 to 10^12, scaled below by a factor from -1 to 1.
    const double magnitude = std::pow(10.0, static_cast<double>(random() % 13));
    const double v = (static_cast<double>(random() % 2000001) / 1000000.0 - 1.0) * magnitude;
    values.push_back(v);
    values.push_back(std::round(v));
    // Half a hundredth on top of a whole hundredth lands next to a rounding tie.
    values.push_back(std::round(v * 100) / 100 + 0.005);
  }
  for (const double v : values) {
    // Rounding happens on the scaled double, so 1.005, whose product is just under 100.5, becomes
    // 1.00.
    const double r = std::round(v * 100.0) / 100.0;
    QString general = QString::number(std::fabs(r), 'f', 2);
    if (general.startsWith(QLatin1String("0."))) general.remove(0, 1);
    // Testing the rounded value keeps a minus off results that vanish: -0.001 must give ".00".
    if (r < 0) general.prepend(QLatin1Char('-'));
    ASSERT_EQ(FormatTwoDecimals(v), general) << v;
    // Below 1e15 a whole number has at most 15 digits and converts to qint64 exactly.
    if (std::floor(v) == v && std::fabs(v) < 1e15 && v != 0) {
      const QString digits = QString::number(static_cast<qint64>(v));
      ASSERT_EQ(PlainText(v), digits) << v;
      ASSERT_EQ(SignedText(v), v < 0 ? digits : QLatin1Char(' ') + digits) << v;
      ASSERT_EQ(LeadingNumber(QStringLiteral(" %1 ").arg(digits)), v) << v;
    }
  }
  // Blanks anywhere, a sign, leading zeros; what is not a plain whole number reads as before.
  const std::pair<const char*, double> texts[] = {{"1 2", 12}, {"- 5", -5}, {"+007", 7}, {"5-", 5}, {"+", 0},
                                                  {"1234567890123456", 1234567890123456.0}, {"-0", 0}, {"12.", 12}};
  for (const auto& [text, value] : texts) ASSERT_EQ(LeadingNumber(QString::fromLatin1(text)), value) << text;
  // Negative zero equals zero under ==, so the table above cannot see the sign.
  EXPECT_TRUE(std::signbit(LeadingNumber(QStringLiteral("-0"))));
  EXPECT_FALSE(IsNumeric(QStringLiteral("5-")));
}

// ISO 8601 UTC with milliseconds, over the calendar's edges.
TEST(TextRules, UtcTextOverTheCalendarsEdges) {
  const struct {
    std::int64_t ms;
    const char* text;
  } cases[] = {
      {0, "1970-01-01T00:00:00.000Z"},
      {951782400000, "2000-02-29T00:00:00.000Z"},  // a leap day of a century divisible by 400
      {1798761599999, "2026-12-31T23:59:59.999Z"},
      {1798848605123, "2027-01-02T00:10:05.123Z"},
      {4107542400001, "2100-03-01T00:00:00.001Z"},  // 2100 is no leap year
  };
  // The count runs from the 1970 epoch: 1798848605123 lies 87005123 ms after the start of 2027,
  // which is one day, ten minutes and 5.123 seconds.
  for (const auto& c : cases) EXPECT_EQ(UtcText(c.ms).toStdString(), c.text) << c.ms;
}
