/*
 * Picks the simulated or the libusb backend from the options, asks it once for the boards matching
 * the vendor and product ID, and prints the lines BoardListLines makes of the answer, without
 * setting up a Program or opening a link.
 */
#include "app/BoardListing.h"

#include <cstdio>
#include <memory>

#include "app/HeadlessBoard.h"
#include "boardlink/BoardList.h"
#include "boardlink/libusb/LibusbLibrary.h"
#include "core/Clock.h"
#include "sim/SimBoardSet.h"

namespace corvane {

int RunListBoards(const LaunchOptions& options) {
  SteadyClock clock;
  // Declared after the clock and before `usb`: locals go in reverse order, so the library is
  // destroyed before the boards and clock it was built on.
  std::unique_ptr<sim::SimBoardSet> simBoards;
  std::unique_ptr<UsbLibrary> usb;
  if (options.simulate) {
    simBoards = std::make_unique<sim::SimBoardSet>(clock, options.scene, options.simBoards, true);
    auto simulated = std::make_unique<sim::SimulatedUsbLibrary>(clock, simBoards->bench);
    simulated->setVendorId(options.vendorId);
    usb = std::move(simulated);
  } else {
    usb = std::make_unique<LibusbLibrary>();
  }
  UsbMatch match;
  match.vendorId = options.vendorId;
  match.productId = kBoardProductId;
  std::vector<UsbBoardListing> boards;
  if (usb->ListBoards(match, &boards) != usbstatus::Success) {
    PrintLine(stderr, QStringLiteral("The USB library could not be started, so no board can be listed."));
    return 1;
  }
  for (const QString& line : BoardListLines(boards, options.vendorId)) PrintLine(stdout, line);
  return 0;
}

}  // namespace corvane
