/*
 * Turns the texts of --from and --to into a span of seconds and narrows a plot's view to it.
 * Parsing needs no log and comes first; narrowing needs the loaded plot, which tells whether there
 * is a UTC axis and supplies the bound that was not given. Both steps answer a failure with an
 * empty optional and the reason in `error`.
 */
#include "app/LogSpanOptions.h"

#include "measure/LogReport.h"

namespace corvane {

std::optional<LogSpan> ParseLogSpanOptions(const QCommandLineParser& parser, QString* error) {
  LogSpan span;
  bool fromUtc = false, toUtc = false;
  for (const auto& [name, value, utc] : {std::tuple{"from", &span.from, &fromUtc}, std::tuple{"to", &span.to, &toUtc}}) {
    const QString option = QString::fromLatin1(name);
    if (!parser.isSet(option)) continue;
    *value = ParseLogTime(parser.value(option), utc);
    if (!*value) {
      *error = QStringLiteral("Invalid value for --%1: \"%2\" (a run time such as 90s, 10m, 1:30:00, or a UTC "
                              "time such as 2027-01-04T22:10:05Z)")
                   .arg(option, parser.value(option));
      return std::nullopt;
    }
  }
  // Matters only with both given: 10m with a UTC time is refused, while one alone settles the
  // axis.
  if (span.from && span.to && fromUtc != toUtc) {
    *error = QStringLiteral("--from and --to must both be run times or both be UTC times");
    return std::nullopt;
  }
  span.utc = fromUtc || toUtc;
  return span;
}

std::optional<LogView> ViewOfSpan(const LogPlot& plot, const LogSpan& span, QString* error) {
  if (span.utc && !plot.hasUtc()) {
    *error = QStringLiteral("A UTC time for --from or --to, but a log has no utc column");
    return std::nullopt;
  }
  LogView view = plot.fit(span.utc ? LogAxis::Utc : LogAxis::RunTime, false);
  if (span.from) view.from = *span.from;
  if (span.to) view.to = *span.to;
  // Also catches a single option: --from beyond the fitted end leaves `to` behind it. Equal ends
  // fail too, as does a NaN.
  if (!(view.to > view.from)) {
    *error = QStringLiteral("--to must be after --from");
    return std::nullopt;
  }
  return view;
}

QCommandLineOption LogFromOption() {
  return {QStringLiteral("from"),
          QStringLiteral("Start of the span: run time (90s, 10m, 1:30:00) or UTC (2027-01-04T22:10:05Z)."),
          QStringLiteral("t")};
}

QCommandLineOption LogToOption() { return {QStringLiteral("to"), QStringLiteral("End of the span, as --from."), QStringLiteral("t")}; }

}  // namespace corvane
