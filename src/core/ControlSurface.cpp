/*
 * Looks up palette colours in a fixed 16-entry table, built on the first call and shared by later
 * ones.
 */
#include "core/ControlSurface.h"

#include <array>

namespace corvane::palette {

QColor colour(int index) {
  static const std::array<QColor, 16> table = {
      QColor(0, 0, 0),       QColor(0, 0, 128),   QColor(0, 128, 0),   QColor(0, 128, 128),
      QColor(128, 0, 0),     QColor(128, 0, 128), QColor(128, 128, 0), QColor(192, 192, 192),
      QColor(128, 128, 128), QColor(0, 0, 255),   QColor(0, 255, 0),   QColor(0, 255, 255),
      QColor(255, 0, 0),     QColor(255, 0, 255), QColor(255, 255, 0), QColor(255, 255, 255)};
  // An index outside 0..15 gives entry 0, black, instead of reading past the table.
  if (index < 0 || index >= static_cast<int>(table.size())) return table[0];
  return table[static_cast<std::size_t>(index)];
}

}  // namespace corvane::palette
