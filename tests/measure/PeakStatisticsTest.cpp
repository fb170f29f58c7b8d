// The collection's statistics: extremes with the data word in hex, and the window reading.
#include <gtest/gtest.h>

#include "measure/Collection.h"
#include "support/FakeSurface.h"

namespace corvane::test {
namespace {

// The steps share one Program, so the extremes build up from row to row. The reading's text comes
// from txtADCRaw and the hex word from TxBuf, which is why each step sets both.
TEST(PeakStatistics, ExtremesKeepTheRawTextAndTheLastReplysWordInHex) {
  Program p;
  FakeSurface form;
  form.add(QStringLiteral("txtADCRaw"));
  for (int i = 0; i <= 5; ++i) form.add(arrayName(QStringLiteral("txtADMax"), i));
  // Low byte comes first: 0xAB, 0x12 is 0x12AB, or 4779. The first reading becomes both extremes,
  // 257 lies between them and changes no box, and 0xFFFE is -2 as a signed 16-bit word.
  struct Step {
    std::uint8_t low, high;
    const char* raw;
    const char* max;
    const char* maxHex;
    const char* min;
    const char* minHex;
  } steps[] = {
      {0x05, 0x00, " 5", " 5", "0005", " 5", "0005"},
      {0xAB, 0x12, " 4779", " 4779", "12AB", " 5", "0005"},
      {0x01, 0x01, " 257", " 4779", "12AB", " 5", "0005"},
      {0xFE, 0xFF, "-2", " 4779", "12AB", "-2", "FFFE"},
  };
  for (const auto& s : steps) {
    SCOPED_TRACE(s.raw);
    p.tx.TxBuf = {2, s.low, s.high};
    p.tx.TxBytesDone = 3;
    form.setText(QStringLiteral("txtADCRaw"), QString::fromLatin1(s.raw));
    Record_AD_Peak_Measurements(p, form);
    EXPECT_EQ(form.text(QStringLiteral("txtADMax_0")), QString::fromLatin1(s.max));
    EXPECT_EQ(form.text(QStringLiteral("txtADMax_1")), QString::fromLatin1(s.maxHex));
    EXPECT_EQ(form.text(QStringLiteral("txtADMax_2")), QString::fromLatin1(s.min));
    EXPECT_EQ(form.text(QStringLiteral("txtADMax_3")), QString::fromLatin1(s.minHex));
  }
  EXPECT_EQ(p.measure.AdMaximum, 4779);
  EXPECT_EQ(p.measure.AdMinimum, -2);
  // A reply cut short reads as zeros.
  p.tx.TxBytesDone = 1;
  // 9000 has to exceed the 4779 held so far; otherwise the maximum's hex box would not be
  // rewritten and would still show 12AB.
  form.setText(QStringLiteral("txtADCRaw"), QStringLiteral(" 9000"));
  Record_AD_Peak_Measurements(p, form);
  EXPECT_EQ(form.text(QStringLiteral("txtADMax_1")), QStringLiteral("0000"));
}

}  // namespace
}  // namespace corvane::test
