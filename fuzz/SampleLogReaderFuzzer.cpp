// The log reader on any bytes, fed in two pieces split where the first byte says (as a
// log that grows between two reads): it either stops naming a line or gives series
// whose columns, segments and pyramid agree with each other.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "measure/SampleLogReader.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::string_view all(reinterpret_cast<const char*>(data) + 1, size - 1);
  const std::size_t split = std::min<std::size_t>(data[0], all.size());
  corvane::SampleLogReader reader(QStringLiteral("fuzz.csv"));
  if (reader.feed(all.substr(0, split))) reader.feed(all.substr(split));
  reader.finish();
  for (const auto& s : reader.series()) {
    const std::size_t rows = s->rows();
    if (s->timeUs.size() != rows || s->raw.size() != rows || s->status.size() != rows) std::abort();
    if (s->hasUtc() && s->utcMs.size() != rows) std::abort();
    if (rows == 0) continue;
    if (s->segments.empty() || s->segments.front().begin != 0 || s->segments.back().end != rows) std::abort();
    for (std::size_t i = 1; i < s->segments.size(); ++i)
      if (s->segments[i].begin != s->segments[i - 1].end) std::abort();
    for (std::size_t i = 1; i < rows; ++i)
      if (s->timeUs[i] < s->timeUs[i - 1]) std::abort();
    if (s->pyramid.levels() == 0 || s->pyramid.level(0).size() != (rows + 31) / 32) std::abort();
    const corvane::LogBlock all = corvane::ExtremesOf(*s, 0, rows);
    if (all.statuses == 0) std::abort();  // every row has a status
    (void)corvane::StatisticsOf(*s, rows / 3, rows);
  }
  return 0;
}
