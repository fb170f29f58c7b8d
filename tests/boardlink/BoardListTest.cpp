// The board list's lines: path, bus and address, serial number and state, each in a
// column of its own whatever the widest entry is, a board without a serial number too.
#include <gtest/gtest.h>

#include "boardlink/BoardList.h"

namespace corvane::test {
namespace {

TEST(BoardList, ColumnsLineUpWhicheverEntryIsWidest) {
  const struct {
    const char* name;
    std::vector<UsbBoardListing> boards;
  } lists[] = {
      // "no serial" the widest serial column: one character longer than "serial 7".
      {"no serial widest", {{"1-2", 1, 5, "7", false, {}}, {"1-10", 1, 12, "", true, {}}}},
      {"a long serial widest", {{"1-4.2", 1, 7, "", false, {}}, {"1-2", 1, 5, "A2B3C4D5", false, {}}}},
      {"equal widths", {{"1-2", 1, 5, "AB", false, {}}, {"2-3", 2, 9, "", false, {}}}},
  };
  for (const auto& list : lists) {
    SCOPED_TRACE(list.name);
    const QStringList lines = BoardListLines(list.boards, 0xC0A1);
    ASSERT_EQ(lines.size(), static_cast<qsizetype>(list.boards.size()));
    const auto stateOf = [&](std::size_t k) {
      return list.boards[k].held ? QStringLiteral("held by another program") : QStringLiteral("free");
    };
    for (std::size_t k = 0; k < list.boards.size(); ++k) {
      EXPECT_TRUE(lines[k].endsWith(QStringLiteral("  ") + stateOf(k))) << lines[k].toStdString();
      EXPECT_EQ(lines[k].indexOf(QStringLiteral("bus ")), lines[0].indexOf(QStringLiteral("bus ")));
      EXPECT_EQ(lines[k].size() - stateOf(k).size(), lines[0].size() - stateOf(0).size())
          << "the state column starts at one place:\n" << lines.join('\n').toStdString();
    }
  }
  // The one board without a serial number: its line as it reads.
  EXPECT_EQ(BoardListLines({{"1-10", 1, 12, "", false, {}}}, 0xC0A1),
            QStringList{QStringLiteral("1-10  bus 001 address 012  no serial  free")});
}

}  // namespace
}  // namespace corvane::test
