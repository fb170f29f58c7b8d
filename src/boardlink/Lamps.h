#pragma once
// Painting the link lamps by control name: the start-up form carries Shp_USB_Init and
// Shp_USB_Info; ShpAttach, Shp_USB_Transfer and the row lamps are on CurrentForm.
#include "core/ControlSurface.h"
#include "core/Program.h"

namespace corvane {

inline const QString kShpUsbInit = QStringLiteral("Shp_USB_Init");
inline const QString kShpUsbInfo = QStringLiteral("Shp_USB_Info");
inline const QString kShpAttach = QStringLiteral("ShpAttach");
inline const QString kShpUsbTransfer = QStringLiteral("Shp_USB_Transfer");

inline void PaintCurrentLamp(Program& p, const QString& lamp, int colour) {
  if (p.link.CurrentForm) p.link.CurrentForm->setLampColour(lamp, colour);
}

inline void PaintStartupLamp(Program& p, const QString& lamp, int colour) {
  if (p.link.StartupForm) p.link.StartupForm->setLampColour(lamp, colour);
}

}  // namespace corvane
