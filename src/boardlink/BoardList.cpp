/*
 * Turns the USB library's board listings into text for the user. BoardListLines measures the
 * columns in one pass and formats the rows in a second, keeping the order it was given.
 * BoardChoiceFailure explains why no board could be taken, and returns an empty string when the
 * listing itself gives no reason. Neither touches a device; both work only from the listings
 * passed in.
 */
#include "boardlink/BoardList.h"

#include <algorithm>

namespace corvane {

namespace {

QString hex4(unsigned value) {
  return QStringLiteral("0x") + QString::number(value, 16).toUpper().rightJustified(4, QLatin1Char('0'));
}

QString number3(int value) { return QStringLiteral("%1").arg(value, 3, 10, QLatin1Char('0')); }

QString state(const UsbBoardListing& board) {
  // A problem outranks the held flag, so a board with both shows only the problem.
  if (!board.problem.empty()) return QString::fromStdString(board.problem);
  return board.held ? QStringLiteral("held by another program") : QStringLiteral("free");
}

}  // namespace

QStringList BoardListLines(const std::vector<UsbBoardListing>& boards, std::uint16_t vendorId) {
  if (boards.empty())
    return {QStringLiteral("No board attached (vendor ID %1, product ID %2).").arg(hex4(vendorId), hex4(kBoardProductId))};
  int pathWidth = 0;
  int serialWidth = 0;
  for (const UsbBoardListing& b : boards) {
    pathWidth = std::max(pathWidth, static_cast<int>(b.path.size()));
    // 9 is the length of "no serial" and 7 that of "serial " with its space: serial 0042A7 needs 6
    // + 7 = 13 columns.
    serialWidth = std::max(serialWidth, static_cast<int>(b.serial.empty() ? 9 : b.serial.size() + 7));
  }
  QStringList lines;
  for (const UsbBoardListing& b : boards) {
    const QString serial = b.serial.empty() ? QStringLiteral("no serial") : QStringLiteral("serial ") + QString::fromStdString(b.serial);
    lines << QStringLiteral("%1  bus %2 address %3  %4  %5")
                 .arg(QString::fromStdString(b.path).leftJustified(pathWidth), number3(b.bus), number3(b.address),
                      serial.leftJustified(serialWidth), state(b));
  }
  return lines;
}

QString BoardChoiceFailure(const std::vector<UsbBoardListing>& boards, const std::string& board) {
  QStringList paths;
  for (const UsbBoardListing& b : boards) paths << QString::fromStdString(b.path);
  const QString named = QString::fromStdString(board);
  if (!board.empty()) {
    const auto found = std::find_if(boards.begin(), boards.end(),
                                    [&](const UsbBoardListing& b) { return BoardNamed(board, b.path, b.serial); });
    if (found == boards.end())
      return paths.isEmpty() ? QStringLiteral("Board %1 is not attached (no board is attached).").arg(named)
                             : QStringLiteral("Board %1 is not attached (attached: %2).").arg(named, paths.join(QStringLiteral(", ")));
    // Names the board by its path even when it was asked for by serial.
    if (found->held) return QStringLiteral("Board %1 is held by another program.").arg(QString::fromStdString(found->path));
    return {};
  }
  // No board was named, so one free board is enough to rule out "held" as the reason. The empty
  // list is tested too, because the messages below need at least one path.
  if (boards.empty() || std::any_of(boards.begin(), boards.end(), [](const UsbBoardListing& b) { return !b.held; }))
    return {};
  return boards.size() == 1 ? QStringLiteral("Board %1 is held by another program.").arg(paths.first())
                            : QStringLiteral("Every attached board is held by another program: %1.").arg(paths.join(QStringLiteral(", ")));
}

}  // namespace corvane
