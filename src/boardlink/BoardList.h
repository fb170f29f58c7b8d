#pragma once
// The text of --list-boards: one line per board, in port-path order.
#include <QStringList>
#include <cstdint>
#include <vector>

#include "core/UsbLibrary.h"

namespace corvane {

// "1-4.2     bus 001 address 005  serial 0042A7  free"; the one line that says none
// was found when `boards` is empty.
QStringList BoardListLines(const std::vector<UsbBoardListing>& boards, std::uint16_t vendorId);

}  // namespace corvane
