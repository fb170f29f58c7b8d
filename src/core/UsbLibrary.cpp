/*
 * Orders port paths so that digit runs compare by value, and words the line for a board held
 * elsewhere.
 */
#include "core/UsbLibrary.h"

#include <cctype>
#include <cstddef>

namespace corvane {

namespace {

// A path read as its runs: digit runs compare as numbers, everything else as text.
int compareRuns(const std::string& a, const std::string& b) {
  std::size_t i = 0;
  std::size_t j = 0;
  while (i < a.size() && j < b.size()) {
    const bool da = std::isdigit(static_cast<unsigned char>(a[i])) != 0;
    const bool db = std::isdigit(static_cast<unsigned char>(b[j])) != 0;
    if (da && db) {
      std::size_t ei = i;
      std::size_t ej = j;
      while (ei < a.size() && std::isdigit(static_cast<unsigned char>(a[ei]))) ++ei;
      while (ej < b.size() && std::isdigit(static_cast<unsigned char>(b[ej]))) ++ej;
      // Leading zeros aside, the longer run is the larger number.
      std::size_t si = i;
      std::size_t sj = j;
      while (si + 1 < ei && a[si] == '0') ++si;
      while (sj + 1 < ej && b[sj] == '0') ++sj;
      // In "1-10" against "1-2" the lengths 2 and 1 decide already. No run is converted to an
      // integer, so a long one cannot overflow.
      if (ei - si != ej - sj) return ei - si < ej - sj ? -1 : 1;
      const int c = a.compare(si, ei - si, b, sj, ej - sj);
      if (c != 0) return c < 0 ? -1 : 1;
      // The numbers are equal but their runs may differ in length, as "01" and "1" do, so each
      // side skips its own.
      i = ei;
      j = ej;
      continue;
    }
    if (a[i] != b[j]) return static_cast<unsigned char>(a[i]) < static_cast<unsigned char>(b[j]) ? -1 : 1;
    ++i;
    ++j;
  }
  if (i == a.size() && j == b.size()) return 0;
  // The path that ends first sorts first: "1-4" comes before "1-4.2".
  return i == a.size() ? -1 : 1;
}

}  // namespace

bool PortPathBefore(const std::string& a, const std::string& b) { return compareRuns(a, b) < 0; }

std::string BoardHeldText(const std::string& path) {
  return "Board " + path + " is held by another program: skipped.";
}

}  // namespace corvane
