#pragma once
// libusb can report one board twice: a board that arrives while the backend registers
// for hot-plug is found by the registration's enumeration and again by the arrival
// still queued behind it. The race is too narrow to hit on purpose, so while armed,
// the registration here hands every matching board present to the callback a second
// time, as that race does.
namespace corvane::test {

void ReportArrivalsTwice(bool armed);

}  // namespace corvane::test
