#pragma once
// Twips to pixels for the panel. The design is 15 twips a pixel at its dialog font of
// 7.5 points; a larger font spreads the whole design in proportion, so the captions
// keep the room the design gives them.
#include <QFont>
#include <cmath>

namespace corvane {

class PanelScale {
 public:
  PanelScale() = default;
  // The scale for a panel shown in `font`.
  explicit PanelScale(const QFont& font)
      : factor_(font.pointSizeF() > 0 ? std::max(1.0, font.pointSizeF() / kDesignPoints) : 1.0) {}

  int px(int twips) const { return static_cast<int>(std::lround(twips * factor_ / kTwipsPerPixel)); }
  int twips(int pixels) const { return static_cast<int>(std::lround(pixels * kTwipsPerPixel / factor_)); }
  double factor() const { return factor_; }

  static constexpr double kTwipsPerPixel = 15.0;
  static constexpr double kDesignPoints = 7.5;

 private:
  double factor_ = 1.0;
};

}  // namespace corvane
