/*
 * Holds the table of subcommands, with the usage, help and options of each, and runs the one the
 * command line named. Subcommands() builds the table once and hands out the same list afterwards;
 * RunSubcommand() takes a request that is already parsed and passes it on by name. Only the name
 * strings tie the two together, so a new subcommand needs both a table entry and a branch in
 * RunSubcommand(). Option names are keys in the same way: ParseLogSpanOptions looks up "from" and
 * "to" by their text.
 */
#include "app/Subcommands.h"

#include "app/LogSpanOptions.h"

#include <cstdio>

namespace corvane {

namespace {

// Shared by script, registers and collect. The default of 88 stands in the help text only: the
// option is built without a default value, so the code that reads --address has to supply it when
// the option is absent.
QCommandLineOption AddressOption() {
  return {QStringLiteral("address"), QStringLiteral("8-bit device write address in hexadecimal (default 88)."),
          QStringLiteral("hex")};
}

// For script and registers. collect defines a --format of its own, because its values are csv and
// jsonl and it adds a stream of samples. The value name text|jsonl is shown in the help; it does
// not limit what the parser accepts.
QCommandLineOption FormatOption() {
  return {QStringLiteral("format"), QStringLiteral("Print the results as text (the default) or as JSON objects, one a line (jsonl)."),
          QStringLiteral("text|jsonl")};
}

// Entries are filled by position, so two neighbouring strings or the two closing numbers, if
// swapped, would still compile. The numbers agree with the files named in the usage text: 1 and 1
// for the single FILE of script, 0 and 0 for registers and collect, which name none, and 1 and 64
// for the LOG... of report and view.
std::vector<SubcommandEntry> MakeSubcommands() {
  std::vector<SubcommandEntry> entries;
  // An option built without a value name, such as --append or --abort-on-fail, is a plain switch;
  // giving it one would make the parser take the next argument as its value.
  entries.push_back({QStringLiteral("script"),
                   QStringLiteral("FILE [--csv OUT [--append]] [--loops N] [--abort-on-fail] [--address HEX]"),
                   QStringLiteral("Runs a script's rows as \"Run All Steps\" does; exit 1 when a read failed. The "
                                  "script format: man corvane-als, SCRIPT FORMAT; examples in "
                                  "/usr/share/doc/corvane-als/examples. "
                                  "Example: corvane-als script examples/register-check.txt --simulate --csv results.csv"),
                   {QCommandLineOption(QStringLiteral("csv"), QStringLiteral("Write the grid as CSV to this file."),
                                       QStringLiteral("out")),
                    QCommandLineOption(QStringLiteral("append"), QStringLiteral("Append to the CSV file.")),
                    QCommandLineOption(QStringLiteral("loops"), QStringLiteral("Run this many passes, as \"Loop Cont\"."),
                                       QStringLiteral("n")),
                    QCommandLineOption(QStringLiteral("abort-on-fail"), QStringLiteral("End the pass at the first failed read.")),
                    FormatOption(), AddressOption()},
                   {},
                   1,
                   1});
  // "write" is listed again after the options, being the one option whose usage shows it repeated.
  // In --write 4=12 the register is 4 and the value is hexadecimal, so 12 means 18 in decimal.
  entries.push_back({QStringLiteral("registers"), QStringLiteral("[--write REG=HEX ...] [--address HEX]"),
                   QStringLiteral("Writes the given registers, then reads R0-R8 with their fields. "
                                  "Example: corvane-als registers --simulate --write 4=12"),
                   {QCommandLineOption(QStringLiteral("write"), QStringLiteral("Write register REG (0-8) first."),
                                       QStringLiteral("reg=hex")),
                    FormatOption(), AddressOption()},
                   {QStringLiteral("write")},
                   0,
                   0});
  // The sample count depends on the output: a measurement block holds 9 to 999 samples, so
  // --samples 1000 suits only a run with just --log or --format, which may also be ended by
  // --duration. The parser hands over plain text, so nothing in this table enforces these limits.
  // --append concerns the --out file; the log is appended to in any case.
  entries.push_back({QStringLiteral("collect"),
                   QStringLiteral("--samples N|--duration D [--operation OP] [--range R] [--bits B] [--scheme S] "
                                  "[--interval MS] [--out FILE [--append]] [--log FILE] [--format csv|jsonl] [--address HEX]"),
                   QStringLiteral("Takes a collection of N samples (9 to 999) and writes its measurement block; with "
                                  "only --log or --format, any number of samples or a duration, every sample logged. "
                                  "Example: corvane-als collect --simulate --samples 100 --operation \"ALS Cont.\" --out data.txt"),
                   {QCommandLineOption(QStringLiteral("samples"),
                                       QStringLiteral("Samples to record, 9 to 999 for a block; any number with only "
                                                      "--log or --format."),
                                       QStringLiteral("n")),
                    QCommandLineOption(QStringLiteral("operation"),
                                       QStringLiteral("Operation by its caption or short name (off, als, ir, prox, als-once, "
                                                      "ir-once, prox-once, prox-ir)."),
                                       QStringLiteral("op")),
                    QCommandLineOption(QStringLiteral("range"), QStringLiteral("Range 1000, 4000, 16000 or 64000."), QStringLiteral("r")),
                    QCommandLineOption(QStringLiteral("bits"), QStringLiteral("Resolution 16, 12, 8 or 4 bits."), QStringLiteral("b")),
                    QCommandLineOption(QStringLiteral("scheme"), QStringLiteral("IR scheme 0 or 1."), QStringLiteral("s")),
                    QCommandLineOption(QStringLiteral("interval"), QStringLiteral("Milliseconds between samples."), QStringLiteral("ms")),
                    QCommandLineOption(QStringLiteral("out"), QStringLiteral("Write the block to this file."), QStringLiteral("file")),
                    QCommandLineOption(QStringLiteral("append"), QStringLiteral("Append the block to the file.")),
                    QCommandLineOption(QStringLiteral("log"),
                                       QStringLiteral("Also append every sample as a row of the sample log (CSV, with "
                                                      "the board's path) to this file."),
                                       QStringLiteral("file")),
                    QCommandLineOption(QStringLiteral("log-rotate"),
                                       QStringLiteral("Split the log by time (1h) or size (100MB) into files named from "
                                                      "the --log pattern: {board}, {serial}, {date}, {time}."),
                                       QStringLiteral("t|size")),
                    QCommandLineOption(QStringLiteral("summary"),
                                       QStringLiteral("Each period (1m, 1h), the statistics of its samples: on standard "
                                                      "error, or as a JSON object in the jsonl rows."),
                                       QStringLiteral("d")),
                    QCommandLineOption(QStringLiteral("reconnect"),
                                       QStringLiteral("When the board leaves, wait for the same board (port path or "
                                                      "serial) to come back, write the settings again and go on.")),
                    QCommandLineOption(QStringLiteral("reconnect-wait"),
                                       QStringLiteral("How long --reconnect waits for the board (default 60s)."),
                                       QStringLiteral("d")),
                    QCommandLineOption(QStringLiteral("duration"),
                                       QStringLiteral("End the collection after this time: 30s, 10m, 8h."),
                                       QStringLiteral("d")),
                    QCommandLineOption(QStringLiteral("format"),
                                       QStringLiteral("Also write every sample to standard output, as CSV or as JSON "
                                                      "lines (csv, jsonl); the statistics at the end as JSON with jsonl."),
                                       QStringLiteral("f")),
                    AddressOption()},
                   {},
                   0,
                   0});
  // The span options come from the functions that view uses too, so the names and the help stay
  // the same in both.
  entries.push_back({QStringLiteral("report"), QStringLiteral("LOG... [--png F] [--svg F] [--json F] [--from T] [--to T]"),
                   QStringLiteral("Draws sample logs (or samples CSV files) as a picture without a display, with a "
                                  "histogram of the readings, and gives their statistics; exit 2 on a log that cannot "
                                  "be read. Example: corvane-als report night.csv --png night.png --json night.json"),
                   {QCommandLineOption(QStringLiteral("png"), QStringLiteral("Write the picture as PNG to this file."),
                                       QStringLiteral("file")),
                    QCommandLineOption(QStringLiteral("svg"), QStringLiteral("Write the picture as SVG to this file."),
                                       QStringLiteral("file")),
                    QCommandLineOption(QStringLiteral("json"),
                                       QStringLiteral("Write the statistics of the span shown as JSON to this file."),
                                       QStringLiteral("file")),
                    LogFromOption(), LogToOption()},
                   {},
                   1,
                   64});
  entries.push_back({QStringLiteral("view"), QStringLiteral("LOG... [--from T] [--to T]"),
                   QStringLiteral("Opens the log viewer window on sample logs (or samples CSV files): zoom, pan, "
                                  "histogram, statistics, Follow for a log still being written. "
                                  "Example: corvane-als view night.csv"),
                   {LogFromOption(), LogToOption()},
                   {},
                   1,
                   64});
  return entries;
}

}  // namespace

// The table is built on the first call, which C++ makes safe between threads, and lives until the
// program ends, so callers may keep the reference.
const std::vector<SubcommandEntry>& Subcommands() {
  static const std::vector<SubcommandEntry> entries = MakeSubcommands();
  return entries;
}

// Names are compared exactly, with case. No application object is made here: argc and argv are
// passed on so that a subcommand can create the kind it needs, as view does with QApplication.
int RunSubcommand(const LaunchRequest& request, const QCommandLineParser& parser, int argc, char** argv) {
  if (request.subcommand == QLatin1String("script")) return RunScriptSubcommand(request, parser, argc, argv);
  if (request.subcommand == QLatin1String("registers")) return RunRegistersSubcommand(request, parser, argc, argv);
  if (request.subcommand == QLatin1String("collect")) return RunCollectSubcommand(request, parser, argc, argv);
  if (request.subcommand == QLatin1String("report")) return RunReportSubcommand(request, parser, argc, argv);
  if (request.subcommand == QLatin1String("view")) return RunViewSubcommand(request, parser, argc, argv);
  // Reached when a name has no branch above, for example after adding a table entry alone.
  std::fprintf(stderr, "Unknown subcommand \"%s\".\n", qPrintable(request.subcommand));
  return kUsageExitCode;
}

}  // namespace corvane
