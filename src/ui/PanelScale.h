#pragma once
// Twips to pixels for the forms. The panel's design is 15 twips a pixel at its dialog
// font of 7.5 points; a larger font spreads the whole design in proportion, so the
// captions keep the room the design gives them. The script form and the Simulated Board
// window follow the desktop font by the same rule, each from its own design font.
#include <QFont>
#include <algorithm>
#include <cmath>

namespace corvane {

class PanelScale {
 public:
  PanelScale() = default;
  // The scale for a panel shown in `font`.
  explicit PanelScale(const QFont& font, double designPoints = kDesignPoints)
      : factor_(font.pointSizeF() > 0 ? std::max(1.0, font.pointSizeF() / designPoints) : 1.0) {}

  int px(int twips) const { return static_cast<int>(std::lround(twips * factor_ / kTwipsPerPixel)); }
  // A size a design gives in pixels (at its design font), at this scale.
  int scaled(int designPixels) const { return static_cast<int>(std::lround(designPixels * factor_)); }
  int twips(int pixels) const { return static_cast<int>(std::lround(pixels * kTwipsPerPixel / factor_)); }
  double factor() const { return factor_; }

  static constexpr double kTwipsPerPixel = 15.0;
  static constexpr double kDesignPoints = 7.5;
  static constexpr double kDesktopPoints = 9.0;  // the usual desktop font the designs were drawn at

 private:
  double factor_ = 1.0;
};

// The font a form drawn at `designPoints` shows in on a desktop whose font is `desktop`:
// as much smaller than the desktop's as the design font is smaller than the usual 9
// points (so the default look is the design's). A font given in pixels keeps the same
// distance in pixels.
inline QFont DesignFont(const QFont& desktop, double designPoints = PanelScale::kDesignPoints) {
  QFont f = desktop;
  const double below = PanelScale::kDesktopPoints - designPoints;
  if (f.pointSizeF() > 0)
    f.setPointSizeF(std::max(1.0, f.pointSizeF() - below));
  else
    f.setPixelSize(std::max(8, f.pixelSize() - static_cast<int>(std::lround(below * 4 / 3))));
  return f;
}

}  // namespace corvane
