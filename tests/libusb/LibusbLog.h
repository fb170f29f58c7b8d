#pragma once
// What libusb itself says while the backend runs in this test program, and whether the
// backend gives back every device reference and handle it takes. Every test fails on a
// warning or an error in libusb's log, and on a reference or a handle still held once
// the test is over; a test that provokes one on purpose takes it back with TakeLibusbLog.
#include <string>
#include <vector>

namespace corvane::test {

// The warnings and errors libusb has logged since the last call, taken out of the log.
std::vector<std::string> TakeLibusbLog();

// Takes libusb's log and expects exactly these lines in it, in order, each by a part of it.
void ExpectLibusbLogged(const std::vector<std::string>& parts);

// Device references and open handles the program holds now, as counted at its calls to libusb.
long HeldDeviceReferences();
long OpenDeviceHandles();

}  // namespace corvane::test
