#pragma once
// The text of --list-boards: one line per board, in port-path order.
#include <QStringList>
#include <cstdint>
#include <string>
#include <vector>

#include "core/UsbLibrary.h"

namespace corvane {

// "1-4.2     bus 001 address 005  serial 0042A7  free"; the one line that says none
// was found when `boards` is empty.
QStringList BoardListLines(const std::vector<UsbBoardListing>& boards, std::uint16_t vendorId);

// Why no board was taken when the attached boards say more than "none": the --board
// board absent ("Board 1-9 is not attached (attached: 1-2, 1-4.2, 1-10).") or held
// ("Board 1-4.2 is held by another program."), or every attached board held. Empty when
// a free board is attached or none at all.
QString BoardChoiceFailure(const std::vector<UsbBoardListing>& boards, const std::string& board);

}  // namespace corvane
