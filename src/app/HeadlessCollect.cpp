// `corvane-als collect`: the panel's collection on Qt's offscreen platform, its
// options set by the handlers of the option buttons, the block written as "Write to
// Disk" writes it (to standard output without --out).
#include <QApplication>
#include <QDateTime>
#include <QFile>
#include <QRegularExpression>
#include <cerrno>
#include <cstdio>
#include <optional>

#include <unistd.h>

#include "app/HeadlessBoard.h"
#include "app/StandardOutput.h"
#include "app/Subcommands.h"
#include "core/ProgramEvents.h"
#include "core/TextRules.h"
#include "measure/Collection.h"
#include "measure/Recording.h"
#include "measure/RotatingLog.h"
#include "measure/RunningStatistics.h"
#include "measure/SampleLog.h"
#include "measure/SampleTiming.h"
#include "panel/frmLXQ6540.h"
#include "shell/frmStartup.h"

namespace corvane {

namespace {

constexpr int kFirstRecordedSample = 11;
constexpr int kMinSamples = 9;
constexpr int kMaxSamples = 999;
// Most samples a logged run takes by count: a year at one a millisecond is far less.
constexpr std::int64_t kMaxLoggedSamples = 1'000'000'000'000;
// Longest interval the panel's box takes.
constexpr int kMaxIntervalMs = 32767;
// Register 0 below this holds operation bits 000 (power down).
constexpr std::uint8_t kFirstOperatingCode = 32;
constexpr int kAlsContinuous = 5;  // OptMeasure(5), "ALS Cont."

struct OperationName {
  const char* shortName;
  int index;  // OptMeasure(index)
};
const OperationName kOperations[] = {{"off", 0},      {"als-once", 1}, {"ir-once", 2}, {"prox-once", 3},
                                     {"prox-ir", 4},  {"als", 5},      {"ir", 6},      {"prox", 7}};

// The operation by its option's caption ("ALS Cont.") or its short name ("als").
std::optional<int> OperationIndex(frmLXQ6540& panel, const QString& text) {
  const QString wanted = text.trimmed();
  for (const OperationName& op : kOperations) {
    const QString caption = panel.ui().text(arrayName(QStringLiteral("OptMeasure"), op.index)).trimmed();
    if (wanted.compare(caption, Qt::CaseInsensitive) == 0 || wanted.compare(QLatin1String(op.shortName), Qt::CaseInsensitive) == 0)
      return op.index;
  }
  return std::nullopt;
}

// The index of `value` in `table`, or nothing.
std::optional<int> IndexOf(const QString& text, std::initializer_list<int> table) {
  bool ok = false;
  const int value = text.trimmed().toInt(&ok);
  if (!ok) return std::nullopt;
  int i = 0;
  for (int v : table) {
    if (v == value) return i;
    ++i;
  }
  return std::nullopt;
}

QString Option(const QCommandLineParser& parser, const char* name) { return parser.value(QString::fromLatin1(name)); }

// "30s", "10m", "8h" (or "500ms") in milliseconds; nothing for any other text or 0.
std::optional<std::int64_t> DurationMs(const QString& text) {
  static const QRegularExpression form(QStringLiteral("^([0-9]{1,9})(ms|s|m|h)$"));
  const auto match = form.match(text.trimmed().toLower());
  if (!match.hasMatch()) return std::nullopt;
  const std::int64_t n = match.captured(1).toLongLong();
  const QString unit = match.captured(2);
  const std::int64_t scale = unit == QLatin1String("ms") ? 1 : unit == QLatin1String("s") ? 1000 : unit == QLatin1String("m") ? 60000 : 3600000;
  if (n <= 0) return std::nullopt;
  return n * scale;
}

// --summary: the statistics of each period's samples (by their time since the start),
// said once the next period's first sample arrives and at the end.
class PeriodSummaries : public SampleSink {
 public:
  PeriodSummaries(std::int64_t periodMs, bool json, std::function<void(const QString&)> say)
      : periodMs_(periodMs), json_(json), say_(std::move(say)) {}
  void take(const LoggedSample& sample) override {
    // A sample taken at the very end of a period belongs to it.
    const std::int64_t period = sample.timeUs > 0 ? (sample.timeUs - 1) / (periodMs_ * 1000) : 0;
    if (period != period_) flush();
    period_ = period;
    unit_ = sample.unit;
    AddSample(statistics_, sample.status, sample.raw, sample.value);
  }
  void flush() {
    if (statistics_.count == 0) return;
    const std::int64_t from = period_ * periodMs_;
    const int number = static_cast<int>(period_ + 1);
    const QString unit = SampleUnitName(unit_);
    say_(json_ ? PeriodSummaryJson(statistics_, unit, number, from, from + periodMs_)
               : PeriodSummaryLine(statistics_, unit, number, from, from + periodMs_));
    statistics_ = {};
  }

 private:
  std::int64_t periodMs_;
  bool json_;
  std::function<void(const QString&)> say_;
  std::int64_t period_ = 0;
  SampleUnit unit_ = SampleUnit::Counts;
  SampleStatistics statistics_;
};

// One option group of the panel, chosen as a click on its button would.
struct Choice {
  const char* array;
  int index;
  void (frmLXQ6540::*handler)(int);
};

}  // namespace

int RunCollectSubcommand(const LaunchRequest& request, const QCommandLineParser& parser, int argc, char** argv) {
  bool ok = false;
  // The measurement block is written to --out, or to standard output when neither the
  // sample log nor rows on standard output are asked for (as it always was); only a
  // block bounds the samples.
  const QString out = Option(parser, "out");
  const QString log = Option(parser, "log");
  const QString format = Option(parser, "format").trimmed().toLower();
  if (parser.isSet(QStringLiteral("format")) && format != QLatin1String("csv") && format != QLatin1String("jsonl"))
    return UsageError(QStringLiteral("Invalid value for --format: \"%1\" (csv or jsonl)").arg(Option(parser, "format")));
  const bool block = !out.isEmpty() || (log.isEmpty() && format.isEmpty());
  std::optional<std::int64_t> durationMs;
  if (parser.isSet(QStringLiteral("duration")) && !(durationMs = DurationMs(Option(parser, "duration"))))
    return UsageError(QStringLiteral("Invalid value for --duration: \"%1\" (a whole number and s, m or h: 30s, 10m, 8h)")
                          .arg(Option(parser, "duration")));
  std::optional<LogRotation> rotation;
  if (parser.isSet(QStringLiteral("log-rotate"))) {
    if (!(rotation = ParseLogRotation(Option(parser, "log-rotate"))))
      return UsageError(QStringLiteral("Invalid value for --log-rotate: \"%1\" (a time such as 1h or 30m, or a size such "
                                       "as 100MB)")
                            .arg(Option(parser, "log-rotate")));
    if (log.isEmpty()) return UsageError(QStringLiteral("--log-rotate needs --log FILE (a name pattern)."));
  }
  std::optional<std::int64_t> summaryMs;
  if (parser.isSet(QStringLiteral("summary")) && !(summaryMs = DurationMs(Option(parser, "summary"))))
    return UsageError(QStringLiteral("Invalid value for --summary: \"%1\" (a whole number and s, m or h: 30s, 1m, 1h)")
                          .arg(Option(parser, "summary")));
  const bool reconnect = parser.isSet(QStringLiteral("reconnect"));
  std::int64_t reconnectWaitMs = 60000;
  if (parser.isSet(QStringLiteral("reconnect-wait"))) {
    const auto wait = DurationMs(Option(parser, "reconnect-wait"));
    if (!wait)
      return UsageError(QStringLiteral("Invalid value for --reconnect-wait: \"%1\" (a whole number and s, m or h: 30s, "
                                       "10m, 1h)")
                            .arg(Option(parser, "reconnect-wait")));
    if (!reconnect) return UsageError(QStringLiteral("--reconnect-wait needs --reconnect."));
    reconnectWaitMs = *wait;
  }
  if (summaryMs && block) return UsageError(QStringLiteral("--summary needs --log or --format (a long run)."));
  const bool samplesSet = parser.isSet(QStringLiteral("samples"));
  if (samplesSet && durationMs) return UsageError(QStringLiteral("--samples or --duration, not both: each ends the run."));
  if (block && durationMs)
    return UsageError(QStringLiteral("--duration needs --log or --format: a measurement block holds --samples N (%1 to %2).")
                          .arg(kMinSamples)
                          .arg(kMaxSamples));
  // Checked against its range before any sum is taken with it.
  const std::int64_t samples = Option(parser, "samples").trimmed().toLongLong(&ok);
  if (block && (!samplesSet || !ok || samples < kMinSamples || samples > kMaxSamples))
    return UsageError(QStringLiteral("--samples needs a number from %1 to %2 (the block holds the samples after the "
                                     "first %3 of the buffer).")
                          .arg(kMinSamples)
                          .arg(kMaxSamples)
                          .arg(kFirstRecordedSample));
  if (!block && samplesSet && (!ok || samples < 1 || samples > kMaxLoggedSamples))
    return UsageError(QStringLiteral("Invalid value for --samples: \"%1\" (1 to %2 with only --log or --format)")
                          .arg(Option(parser, "samples"))
                          .arg(kMaxLoggedSamples));
  if (!block && !samplesSet && !durationMs)
    return UsageError(QStringLiteral("--log and --format need --samples N or --duration D to end the run."));
  std::optional<int> range, bits, scheme;
  if (parser.isSet(QStringLiteral("range")) && !(range = IndexOf(Option(parser, "range"), {1000, 4000, 16000, 64000})))
    return UsageError(QStringLiteral("Invalid value for --range: \"%1\" (1000, 4000, 16000 or 64000)").arg(Option(parser, "range")));
  if (parser.isSet(QStringLiteral("bits")) && !(bits = IndexOf(Option(parser, "bits"), {16, 12, 8, 4})))
    return UsageError(QStringLiteral("Invalid value for --bits: \"%1\" (16, 12, 8 or 4)").arg(Option(parser, "bits")));
  if (parser.isSet(QStringLiteral("scheme")) && !(scheme = IndexOf(Option(parser, "scheme"), {0, 1})))
    return UsageError(QStringLiteral("Invalid value for --scheme: \"%1\" (0 or 1)").arg(Option(parser, "scheme")));
  std::optional<int> interval;
  if (parser.isSet(QStringLiteral("interval"))) {
    const int ms = Option(parser, "interval").trimmed().toInt(&ok);
    if (!ok || ms < 1 || ms > kMaxIntervalMs)
      return UsageError(QStringLiteral("Invalid value for --interval: \"%1\" (milliseconds, 1 to %2)")
                            .arg(Option(parser, "interval"))
                            .arg(kMaxIntervalMs));
    interval = ms;
  }
  const bool append = parser.isSet(QStringLiteral("append"));
  if (append && out.isEmpty()) return UsageError(QStringLiteral("--append needs --out FILE."));
  // A path that cannot take the block is found before the board is touched.
  if (!out.isEmpty())
    if (const TextWriteResult target = CheckWritableTarget(out, append); !target.ok)
      return UsageError(QStringLiteral("Cannot write ") + target.error);
  int status = 0;
  const auto address = DeviceAddressOption(parser, &status);
  if (!address) return status;

  // The panel's widgets live on the offscreen platform: no display is needed.
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  HeadlessBoard board(request.options, !parser.isSet(QStringLiteral("sim-unplugged")));
  if (const auto failed = board.start(*address)) return *failed;
  Program& p = board.program();
  p.shell.DeviceType = ChipTypeForIndex(request.options.chipIndex > 0 ? request.options.chipIndex : 1);
  // With --reconnect, the board gone is waited for; back, the line says how long it was
  // away. False past the wait (said too) or when the run was stopped meanwhile.
  const auto awaitBoard = [&](const std::function<bool()>& stop) {
    const QString path = QString::fromStdString(p.link.BoardPath);
    const std::int64_t since = SteadyUs(p);
    if (board.awaitReturn(reconnectWaitMs, stop)) {
      PrintLine(stderr, QStringLiteral("Board %1 was away for %2 s; its settings are written again and the collection "
                                       "goes on.")
                            .arg(path)
                            .arg(static_cast<double>(SteadyUs(p) - since) / 1e6, 0, 'f', 1));
      return true;
    }
    if (!Interrupted() && !(stop && stop()))
      PrintLine(stderr, QStringLiteral("Board %1 did not come back within %2 s.")
                            .arg(path)
                            .arg(static_cast<double>(reconnectWaitMs) / 1000.0, 0, 'g', 6));
    return false;
  };
  // A board gone while the panel is set up ends the run at once (unless it comes back
  // in the wait of --reconnect): every step after it would only fail, and what it
  // collected would not be readings. The collection's start writes its settings.
  const auto goneInSetUp = [&]() -> std::optional<int> {
    LetEventsRun(p);  // the detach's own message is said here
    if (!board.boardGone()) return std::nullopt;
    if (reconnect && awaitBoard(nullptr)) {
      MarkNextSampleResumed(p.measure);
      return std::nullopt;
    }
    if (reconnect && Interrupted()) return InterruptedStatus();
    PrintLine(stderr, QStringLiteral("The board went away while the collection was set up: nothing was collected."));
    return exitcode::ReadFailed;
  };
  frmLXQ6540 panel(p);
  panel.setAddressBoxText(Hex2(*address));
  if (const auto gone = goneInSetUp()) return *gone;

  std::optional<int> operation;
  if (parser.isSet(QStringLiteral("operation")) && !(operation = OperationIndex(panel, Option(parser, "operation"))))
    return UsageError(QStringLiteral("Unknown --operation \"%1\" (a caption such as \"ALS Cont.\", or off, als, ir, prox, "
                                     "als-once, ir-once, prox-once, prox-ir)").arg(Option(parser, "operation")));

  // The operation's handler runs the resolution and range handlers again and may change
  // the scheme and the interval, so it goes first; each later choice is then its own.
  // A collection's start turns a powered-down chip to "ALS Cont." with that same reset,
  // so without --operation that is the operation, chosen here before the others.
  // The full view, where every option the chip type has is on the panel.
  if (p.panel.CompactView) panel.Label13_DblClick();
  if (!operation && p.tx.RegWriteShadow[0] < kFirstOperatingCode) operation = kAlsContinuous;
  std::vector<Choice> choices;
  if (operation) choices.push_back({"OptMeasure", *operation, &frmLXQ6540::OptMeasure_Click});
  if (bits) choices.push_back({"OptITime", *bits, &frmLXQ6540::OptITime_Click});
  if (range) choices.push_back({"OptGain", *range, &frmLXQ6540::OptGain_Click});
  if (scheme) choices.push_back({"OptIRMode", *scheme, &frmLXQ6540::OptIRMode_Click});
  for (const Choice& c : choices) {
    const QString name = arrayName(QString::fromLatin1(c.array), c.index);
    QWidget* button = panel.ui().widget(name);
    if (!button || !button->isEnabled() || !button->isVisibleTo(&panel))
      return UsageError(QStringLiteral("The %1 panel offers no \"%2\" (%3).")
                            .arg(p.shell.DeviceType, button ? panel.ui().text(name).trimmed() : name, name));
    panel.ui().setChecked(name, true);
    (panel.*c.handler)(c.index);
    if (const auto gone = goneInSetUp()) return *gone;
  }
  if (interval) {
    panel.ui().setText(QStringLiteral("txtInterval"), QString::number(*interval));
    panel.txtInterval_KeyPress(13);
    if (const auto gone = goneInSetUp()) return *gone;
  }
  // What did not stay as asked, or nothing. Asked before the run and again after it,
  // so that a block is never written under options other than the ones given.
  const auto notAsAsked = [&]() -> std::optional<QString> {
    for (const Choice& c : choices) {
      const QString name = arrayName(QString::fromLatin1(c.array), c.index);
      if (!panel.ui().isChecked(name))
        return QStringLiteral("The panel cannot hold this combination: %1 did not stay chosen.")
            .arg(panel.ui().text(name).trimmed());
    }
    if (interval && LeadingNumber(panel.ui().text(QStringLiteral("txtInterval"))) != *interval)
      return QStringLiteral("The panel cannot hold this combination: the interval became %1 ms.")
          .arg(panel.ui().text(QStringLiteral("txtInterval")));
    if (p.tx.RegWriteShadow[0] < kFirstOperatingCode)
      return QStringLiteral("A collection does not run powered down: its start would choose \"%1\" instead.")
          .arg(panel.ui().text(arrayName(QStringLiteral("OptMeasure"), kAlsContinuous)).trimmed());
    return std::nullopt;
  };
  if (const auto wrong = notAsAsked()) return UsageError(*wrong);

  // "Stop" as soon as the block is full, the samples are taken or the time is up, or on
  // Ctrl-C or a standard output gone, the way a user would press it.
  const std::int64_t wanted = kFirstRecordedSample + samples;
  const auto done = [&] {
    const auto& m = p.measure;
    if (block && m.SampleIndex >= wanted) return true;
    if (!block && samplesSet && m.timing.SamplesTaken >= samples) return true;
    return durationMs && m.timing.SamplesTaken > 0 && SteadyUs(p) - m.timing.StartUs >= *durationMs * 1000;
  };
  board.pump().onEvents = [&] {
    if (p.measure.CollectRunning && (done() || Interrupted() || stdoutput::Failed())) panel.cmdStopData_Click();
  };
  // The sample that found the board gone, and the time it is away, are no samples: the
  // board back, the collection goes on with its settings written again.
  if (reconnect)
    p.measure.AwaitLostBoard = [&] {
      LetEventsRun(p);
      if (!board.boardGone()) return false;
      if (awaitBoard([&] { return done() || stdoutput::Failed(); })) ResumeCollection(p);
      return true;
    };
  // The sample log, as "Log Every Sample…" keeps it; a file it cannot open is said on
  // standard error and refused before the collection.
  if (const auto gone = goneInSetUp()) return *gone;
  // With --log-rotate the log is a series of files, each a sample log of its own.
  std::unique_ptr<RotatingLog> rotating;
  if (rotation) {
    SampleLog::Options options;
    options.stopRequest = p.env.stopRequest;
    rotating = std::make_unique<RotatingLog>(log, QString::fromStdString(p.link.BoardPath),
                                             QString::fromStdString(p.link.BoardSerial), QDateTime::currentDateTime(),
                                             *rotation, options, [](const QString& message) { PrintLine(stderr, message); });
    if (!rotating->open()) return exitcode::Usage;
    p.measure.SampleSinks.push_back(rotating.get());
  } else if (!log.isEmpty() && !panel.openSampleLog(log)) {
    return exitcode::Usage;
  }
  // Every sample on standard output as it is taken, through a queue and a writer thread
  // of its own as the sample log's rows go: a slow reader never delays a sample.
  std::unique_ptr<SampleLog> rows;
  if (!format.isEmpty()) {
    if (format == QLatin1String("csv")) stdoutput::Text(SampleLogHeader() + QStringLiteral("\r\n"));
    SampleLog::Options streamed;
    streamed.jsonLines = format == QLatin1String("jsonl");
    streamed.stopRequest = p.env.stopRequest;
    // A reader that only pauses is waited for as long as the queue lasts.
    streamed.giveUpAfter = std::chrono::hours(24 * 365);
    rows = SampleLog::attach(STDOUT_FILENO, QStringLiteral("Standard output"), streamed, stdoutput::NoteFailure);
    rows->stopped = [](const QString& message) { PrintLine(stderr, message); };
  }
  // The summaries take each sample before the stream does, so a period's summary goes
  // out between its last row and the next period's first.
  std::unique_ptr<PeriodSummaries> summaries;
  if (summaryMs) {
    summaries = std::make_unique<PeriodSummaries>(*summaryMs, format == QLatin1String("jsonl"), [&rows](const QString& text) {
      if (rows)
        rows->takeText(text);
      else
        PrintLine(stderr, text);
    });
    p.measure.SampleSinks.push_back(summaries.get());
  }
  if (rows) p.measure.SampleSinks.push_back(rows.get());
  panel.cmdCollectData_Click();
  board.pump().onEvents = nullptr;
  p.measure.AwaitLostBoard = nullptr;
  if (summaries) {
    std::erase(p.measure.SampleSinks, summaries.get());
    summaries->flush();
  }
  if (rotating) std::erase(p.measure.SampleSinks, rotating.get());
  const bool logWhole = rotating ? rotating->close() : panel.closeSampleLog();
  bool streamWhole = true;
  if (rows) {
    std::erase(p.measure.SampleSinks, rows.get());
    if (const QString message = rows->close(); !message.isEmpty()) {
      PrintLine(stderr, message);
      // Given up: nothing more is written to it, so the end is not held either.
      stdoutput::NoteFailure(ETIMEDOUT);
    }
    if (rows->rowsDropped() > 0)
      PrintLine(stderr, QStringLiteral("Standard output dropped %1 of %2 rows: its reader did not keep up.")
                            .arg(rows->rowsDropped())
                            .arg(rows->rowsTaken()));
    streamWhole = rows->rowsDropped() == 0 && !(rows->isStopped() && !stdoutput::Failed());
  }
  const bool logOk = (log.isEmpty() || logWhole) && streamWhole;
  // A log or stream that did not take every row ends the run with 2, whatever else
  // ended it (Ctrl-C, a signal, a broken pipe); standard output's failure is said either way.
  const auto ending = [&](int status) {
    const int finished = stdoutput::Finish(status);
    return logOk ? finished : exitcode::Usage;
  };

  // The statistics of the whole run, when the run is a long one (a log or rows).
  const auto& timing = p.measure.timing;
  if (!log.isEmpty() || !format.isEmpty()) {
    if (format == QLatin1String("jsonl")) stdoutput::Line(StatisticsJson(timing));
    for (const QString& line : RunSummaryLines(timing)) PrintLine(stderr, line);
  }
  if (!block) {
    const bool interrupted = Interrupted();
    const bool complete = done();
    if (!complete && !stdoutput::Failed())
      PrintLine(stderr, QStringLiteral("The collection %1 after %2 samples.")
                            .arg(interrupted ? QStringLiteral("was interrupted") : QStringLiteral("ended"))
                            .arg(timing.SamplesTaken));
    if (interrupted) return ending(InterruptedStatus());
    const bool failed = timing.SamplesFailed > 0;
    if (failed) PrintLine(stderr, QStringLiteral("%1 of %2 reads failed.").arg(timing.SamplesFailed).arg(timing.SamplesTaken));
    return ending(complete && !failed ? exitcode::Ok : exitcode::ReadFailed);
  }

  const bool interrupted = Interrupted();
  const bool complete = p.measure.SampleIndex >= wanted;
  const int recorded = std::max(0, p.measure.SampleIndex - kFirstRecordedSample);
  if (!complete)
    PrintLine(stderr, QStringLiteral("The collection %1 after %2 of %3 samples.")
                          .arg(interrupted ? QStringLiteral("was interrupted") : QStringLiteral("ended"))
                          .arg(recorded)
                          .arg(samples));
  if (const auto wrong = notAsAsked()) {
    PrintLine(stderr, *wrong + QStringLiteral(" Nothing written."));
    return exitcode::Usage;
  }
  // What was collected is written as "Write to Disk" would write it, when it makes a block.
  if (p.measure.SampleIndex < kFirstRecordedSample + kMinSamples) {
    PrintLine(stderr, QStringLiteral("Nothing written: a block needs at least %1 samples after the first %2 of the "
                                     "collection.")
                          .arg(kMinSamples)
                          .arg(kFirstRecordedSample));
    return ending(interrupted ? InterruptedStatus() : exitcode::ReadFailed);
  }

  // The block holds what the panel shows for a failed read (0 where nothing came back):
  // only this line and the status tell it from a dark sensor.
  const int failed = FailedSamplesIn(p.measure.timing, kFirstRecordedSample, recorded);
  if (out.isEmpty()) {
    RecordingHeader header;
    header.reg0 = panel.ui().text(QStringLiteral("txtRegHex_0"));
    header.reg1 = panel.ui().text(QStringLiteral("txtRegHex_1"));
    header.interval = panel.ui().text(QStringLiteral("txtInterval"));
    header.when = QDateTime::currentDateTime();
    for (const QString& line : RecordingBlock(p.measure, header))
      if (!stdoutput::Text(line + QStringLiteral("\r\n"))) break;
  } else if (failed > 0) {
    // A file is kept for its readings: one with failed reads in it is not written.
    PrintLine(stderr, QStringLiteral("%1 of %2 reads failed: the block was not written, and %3 stays as it was.")
                          .arg(failed)
                          .arg(recorded)
                          .arg(out));
    return ending(interrupted ? InterruptedStatus() : exitcode::ReadFailed);
  } else {
    panel.ui().setText(QStringLiteral("txtFilePath"), out);
    panel.ui().setChecked(QStringLiteral("chkAppend"), append);
    const QString before = QStringLiteral("\x01");
    panel.ui().setText(QStringLiteral("Label18"), before);
    // A failure has already said its reason (with the file's name) on standard error.
    panel.cmdStartRec_Click(0);
    if (panel.ui().text(QStringLiteral("Label18")) == before) return exitcode::Usage;
    stdoutput::Line(QStringLiteral("%1 samples written to %2").arg(recorded).arg(out));
  }

  if (failed > 0)
    PrintLine(stderr, QStringLiteral("%1 of %2 reads failed (their samples in the block are not readings).")
                          .arg(failed)
                          .arg(recorded));
  if (interrupted) return ending(InterruptedStatus());
  return ending(complete && failed == 0 ? exitcode::Ok : exitcode::ReadFailed);
}

}  // namespace corvane
