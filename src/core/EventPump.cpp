/*
 * Dispatches the calling thread's pending Qt events, then returns without waiting for more.
 */
#include "core/EventPump.h"

#include <QCoreApplication>

namespace corvane {

void QtEventPump::letEventsRun() { QCoreApplication::processEvents(); }

}  // namespace corvane
