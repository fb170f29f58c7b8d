#pragma once
// --from and --to of `report` and `view`: the span of the logs shown.
#include <QCommandLineParser>
#include <QString>
#include <optional>

#include "measure/LogPlot.h"

namespace corvane {

struct LogSpan {
  std::optional<double> from, to;  // seconds of run time, or since 1970 with `utc`
  bool utc = false;
};

// The options as given; nothing, with the usage line in `error`, when a time is not one.
std::optional<LogSpan> ParseLogSpanOptions(const QCommandLineParser& parser, QString* error);

// The view of everything in `plot` narrowed to `span` (its value span not yet fitted);
// nothing, with the reason in `error`, when the span cannot be shown.
std::optional<LogView> ViewOfSpan(const LogPlot& plot, const LogSpan& span, QString* error);

// The options themselves, for the subcommands' tables.
QCommandLineOption LogFromOption();
QCommandLineOption LogToOption();

}  // namespace corvane
