#pragma once
// The program's shared state: plain data under the established names, one struct per
// owner. One Program object holds them all; the application creates it once and
// every test creates a fresh one. Fields written by the USB notification thread are
// atomic (whole-word writes, read without a lock by the UI thread).
#include <QImage>
#include <QPoint>
#include <QString>
#include <algorithm>
#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "core/UsbLibrary.h"

namespace corvane {

class ControlSurface;
class Clock;
class DialogService;
class EventPump;
class UiDispatcher;
class SampleSink;

// Outside world of the program: set up by main() or by a test fixture. Not owned.
struct Services {
  UsbLibrary* usb = nullptr;
  EventPump* pump = nullptr;
  Clock* clock = nullptr;
  DialogService* dialogs = nullptr;
  UiDispatcher* ui = nullptr;
  std::uint16_t vendorId = 0;
  std::string board;  // only this board (port path or serial number); empty: the first free one
  // Runs without windows: set (non-zero, the signal's number) when a signal asks the run
  // to stop. Long waits are slept in slices and end early when it is set; the windows
  // have none and sleep their waits whole.
  const std::atomic<int>* stopRequest = nullptr;
  // Runs without windows: an append that fails is taken back (see AppendFailure).
  bool appendsTakenBack = false;
};

struct Colours {
  int ClrOff = 0;   // black
  int ClrOk = 0;    // light green after InitColours
  int ClrFail = 0;  // light red after InitColours
  int ClrAlt = 0;   // green after InitColours
};

struct ShellState {
  QString DeviceType;  // chip type text, empty before the choice
  bool StartupReturn = false;
};

struct UsbUserDataRecord {
  std::uint32_t InterfaceNum = 0;
  std::uint32_t AlternateSetting = 0;
  std::atomic<UsbHandle> hDevice{0};             // device handle given by the last attach
  std::atomic<std::uint32_t> AttachStatus{0};    // status of the interface selection
};

struct LinkState {
  ControlSurface* CurrentForm = nullptr;  // where the link paints its lamps and "Fail" label
  ControlSurface* StartupForm = nullptr;  // carries Shp_USB_Init and Shp_USB_Info
  std::atomic<UsbHandle> hDriver{0};      // 0 = library not initialised
  UsbHandle hUsbDevice = 0;
  UsbHandle pDeviceInfo = 0;
  std::atomic<std::int32_t> UsbStatus{0};
  UsbUserDataRecord UsbUserData;
  std::atomic<bool> UsbAttached{false};
  std::atomic<bool> UsbDetached{false};
  std::atomic<bool> UsbLinkReady{false};
  bool KeepLinkOpen = false;
  // True once UsbClose has released the library: the next UsbOpen initialises it again.
  bool LibraryReleased = false;
  // The detach message is on screen (UI thread only): further detaches show on the lamps.
  bool DetachMessageOpen = false;
  // Work the notification handlers hand to the UI thread holds a weak reference to
  // this, so work still queued when the Program goes away is dropped, not run.
  std::shared_ptr<const bool> UiWorkGuard = std::make_shared<const bool>(true);
  // Port path of the board the link took last ("1-4.2"; UI thread), and who wants to
  // hear when it changes (the panel's title).
  std::string BoardPath;
  // Its serial number, empty when it has none (UI thread).
  std::string BoardSerial;
  std::function<void()> BoardChanged;
};

struct TransferState {
  std::uint32_t TxPipe = 0;
  std::uint32_t TxLength = 0;
  std::vector<std::uint8_t> TxBuf;  // exactly TxLength bytes; zeroed before each transfer
  std::uint32_t TxBytesDone = 0;
  bool UsbTransferOk = false;
  std::int16_t LastStatusByte = 0;
  std::int16_t ReadCount = 0;
  std::int32_t GpioPacketLength = 0;
  std::int16_t I2cEndpoint = 0;
  std::uint8_t I2cAddrWrite = 0;
  std::uint8_t I2cAddrRead = 0;
  std::array<std::uint8_t, 16> RegReadShadow{};
  std::array<std::uint8_t, 16> RegWriteShadow{};
  bool BusBusy = false;
  bool AccessDeferred = false;
  std::array<bool, 16> ReadPending{};
  std::array<bool, 16> WritePending{};
  // Running tallies that let a caller tell whether an exchange of its own failed:
  // transfers the library did not complete (status not 0), and data-word reads that
  // brought no good word (command or reply failed, reply cut short, status not 2).
  std::uint64_t FailedTransfers = 0;
  std::uint64_t FailedWordReads = 0;
  // The steady clock (us) when register 0 or 1, which hold the operation, range and
  // resolution, was last written; -1 before the first write.
  std::int64_t ControlWrittenUs = -1;
};

struct GpioState {
  // 0 port B output enables, 1 port C output enables, 2 port B data, 3 port C data
  std::array<std::uint8_t, 4> GpioShadow{};
};

struct PanelConfig {
  std::int16_t RangeIndex = 0;
  std::int16_t RangeIndexMirror = 0;
  std::array<std::int32_t, 4> LuxRangeTable{};
  std::int16_t AdcBits = 0;
  std::int32_t AdcFullScale = 0;
  std::int32_t AdcCodeMask = 0;
  bool SinglePolarity = true;
  std::int32_t ScaleMaxValue = 0;
  std::int32_t ScaleMinValue = 0;
  std::int16_t IrScheme = 0;
  bool SingleShotMode = true;
  bool AlsMode = false;
  bool ProxMode = false;
  bool ProxIrExternal = false;
  QString ValueUnit;
  QString RawUnit;
  std::int32_t ClockRef = 0;
  bool CompactView = false;
};

struct InterruptState {
  bool LimitsReadPending = false;
  bool ExtIntActive = false;
};

// What a sample's value is: the count, the count turned into lux, or the
// proximity-minus-infrared difference.
enum class SampleUnit : std::uint8_t { Counts, Lux, ProxIr };

// What a sample is (measure/SampleStatus decides it): a reading (`ok`), or why it is not
// one: its read failed (a failed sample keeps the value the panel shows for it, 0 from a
// reply that brought nothing), it is the first after the board came back, one of the
// first 11 of a run, a count at full scale, or read before the chip's conversion under
// new settings can have ended.
enum class SampleStatus : std::uint8_t { Ok, Fail, WarmUp, Settling, OverRange, Resumed };
inline constexpr std::size_t kSampleStatuses = 6;
// Samples of each status, indexed by SampleStatus.
using StatusCounts = std::array<std::int64_t, kSampleStatuses>;

// The settings a sample was taken under: the operation (register 0's code, 4 for the
// panel's proximity-minus-infrared measurement), the lux range and the resolution the
// registers were last written with, and the pass's interval. A run of samples under the
// same settings is one segment of a collection.
struct SampleSettings {
  std::uint8_t operation = 0;
  std::int32_t range = 0;
  std::int16_t bits = 0;
  std::int32_t intervalMs = 0;
  bool operator==(const SampleSettings&) const = default;
};

// Running moments of a series, kept in one pass with flat memory (measure/RunningStatistics
// adds to them): how many, their mean, the sum of squared deviations from it, the extremes.
struct RunningMoments {
  std::int64_t count = 0;
  double mean = 0;
  double m2 = 0;
  double min = 0;
  double max = 0;
};

// The time a collection keeps beside its samples: for every slot of Samples its time
// stamp, raw count, unit and status; for the passes running counters and the periods of the last
// kRecentPeriods passes, so memory stays flat however long the collection runs.
// One segment of a collection: its settings, where it starts, its samples by status,
// and the moments of its readings.
struct SampleSegment {
  SampleSettings settings;
  std::int64_t firstIndex = 0;
  std::int64_t samples = 0;
  StatusCounts statuses{};
  SampleUnit unit = SampleUnit::Counts;
  RunningMoments value;
  RunningMoments raw;
};

struct CollectionTiming {
  static constexpr std::size_t kRecentPeriods = 10000;
  std::array<std::int64_t, 1011> SampleTimeUs{};  // microseconds since the collection started
  std::array<double, 1011> SampleRaw{};           // the count, or the difference
  std::array<SampleUnit, 1011> SampleUnits{};
  std::array<SampleStatus, 1011> SampleStatuses{};
  std::array<std::int64_t, 1011> SampleUtcMs{};  // the wall clock when each was taken
  // The chip type and the board's serial number the collection ran on.
  QString Chip;
  std::string Serial;
  std::int64_t SamplesTaken = 0;  // every sample of the collection, kept or overwritten
  std::int64_t SamplesFailed = 0;  // of those, the ones whose read failed
  // The readings (`ok` samples) of the whole collection: the value and the raw count;
  // every sample by status; the segments, one for each change of settings.
  RunningMoments RunValues;
  RunningMoments RunRaw;
  StatusCounts RunStatuses{};
  std::vector<SampleSegment> Segments;
  // The operation, range and resolution of the previous sample, and the steady time (us)
  // they last changed during the run (-1: not since the start).
  SampleSettings LastSettings;
  std::int64_t SettingsChangedUs = -1;
  // The collection was started again by "Automatic Re-Scale": the figures are of the
  // run since then.
  bool RestartedByRescale = false;
  std::int64_t StartUs = 0;       // the steady clock when the collection started
  std::int32_t IntervalMs = 0;    // the interval asked for, as of the last pass
  std::int64_t LastStampUs = 0;
  // Periods between consecutive samples: counters over every pass ...
  std::int64_t PeriodCount = 0;
  std::int64_t MinPeriodUs = 0;
  std::int64_t MaxPeriodUs = 0;
  // ... and the last kRecentPeriods of them, oldest overwritten first.
  std::vector<std::int64_t> RecentPeriodsUs = std::vector<std::int64_t>(kRecentPeriods, 0);
};

struct MeasureState {
  std::atomic<bool> CollectRunning{false};
  std::array<double, 1011> Samples{};
  CollectionTiming timing;
  // Who takes every sample as it is taken (the sample log, a run's standard output):
  // not owned, each removed by its owner before it goes.
  std::vector<SampleSink*> SampleSinks;
  // Set by whoever brings a lost board back: the next sample taken, in this run or the
  // next one started, is marked `resumed`.
  bool ResumeNextSample = false;
  // A run that waits for a lost board (collect --reconnect): called when a pass's
  // transfer failed or its loop was ended. False when the board is still there (a
  // failed read, or "Stop"); true when the pass is no sample, the board being gone: it
  // came back and the collection goes on (CollectRunning), or the wait ended without
  // it. The windows leave it empty: a board gone ends their collection.
  std::function<bool()> AwaitLostBoard;
  // Set by "Automatic Re-Scale" for the run it starts.
  bool RescaleRestartPending = false;
  std::int32_t SampleIndex = 0;
  double LastReading = 0;
  std::int32_t AdMaximum = -9999999;
  std::int32_t AdMinimum = 9999999;
  std::int16_t WindowCounter = 0;
  // sign constants of the count conversion; keep their last values
  std::int32_t HalfRange = 0;
  std::int32_t LargestPositive = 0;
  // proximity-infrared measurement
  std::uint8_t IrCommand = 0, ProxCommand = 0;
  std::uint8_t ProxHigh = 0, ProxLow = 0, IrHigh = 0, IrLow = 0;
  std::int32_t IrBefore = 0, IrAfter = 0, IrValue = 0, ProxValue = 0, ProxMinusIr = 0;
  double ProxLoopDelay = 0;
};

// Pixel row of the trace per column of the graph picture; as long as the picture is wide.
struct TraceRows : std::vector<std::int32_t> {
  using std::vector<std::int32_t>::vector;
  void fill(std::int32_t row) { std::fill(begin(), end(), row); }
};

struct GraphState {
  std::int32_t GraphMax = 0;
  std::int32_t GraphMin = 0;
  std::int32_t GraphSpan = 0;
  std::array<QString, 11> ValueAxisLabels;
  std::array<QString, 11> RawAxisLabels;
  std::array<QString, 11> TimeAxisLabels;
  TraceRows TraceY = TraceRows(411, 0);  // one row per column of the graph and a few past it
  std::int32_t TraceStart = 403;
  std::array<std::uint8_t, 3> TraceColour{};
  // The two pictures in device pixels: the chart is drawn where the screen shows it.
  QImage GraphImage;  // the graph picture (Picture1): grid and trace
  QImage LabelImage;  // the label picture (Picture2) around it
  QImage ScreenCopy;  // the saved background of the graph picture
  QPoint GraphAt{52, 20};  // where the graph picture sits inside the label picture
  double PixelRatio = 1.0;  // device pixels per pixel of the panel's layout
  // What the scroll steps left drawn, kept by the strip chart: the run of rows each
  // column holds in the trace's colour (none when top > bottom), the colour, and the
  // graph picture's key as the last step left it. Rows a column already holds in the
  // colour are not written again.
  struct DrawnRows {
    std::int32_t top = 1;
    std::int32_t bottom = 0;
  };
  std::vector<DrawnRows> TraceDrawn;
  // The background copy column by column, each column's rows side by side, for the
  // scroll step's erasing; columns alike (the grid has two kinds) share one entry.
  // Made again when the copy's key changes.
  std::vector<QRgb> BackgroundColumns;
  std::vector<std::size_t> BackgroundColumnAt;  // where each column's rows start
  qint64 BackgroundKey = 0;
  QRgb TraceDrawnColour = 0;
  qint64 TraceDrawnKey = 0;
  // Scroll steps taken but not yet drawn (StepTrace): the first column they reach, -1
  // when none wait, and the trace's colour they were taken in.
  std::int32_t TraceStepsFrom = -1;
  QRgb TraceStepsColour = 0;
  // The graph picture holds the background and the runs TraceDrawn names, nothing else:
  // so from the background's restore until anything else writes to the picture.
  bool TraceOverBackground = false;
};

struct ScriptState {
  bool AbortRequest = false;
  std::uint8_t SavedI2cAddr = 0;
};

struct Program {
  Services env;
  Colours colours;
  ShellState shell;
  LinkState link;
  TransferState tx;
  GpioState gpio;
  PanelConfig panel;
  InterruptState intr;
  MeasureState measure;
  GraphState graph;
  ScriptState script;

  // The GPIO holder form (a frmGPIO): loaded (not shown) by the chip-type choice, never
  // unloaded. Held as the control surface it is, so the program's state owns it without
  // knowing the board link's form; EnsureGpioForm hands it out as the form.
  std::unique_ptr<ControlSurface> GpioForm;

  Program();
  ~Program();
  Program(const Program&) = delete;
  Program& operator=(const Program&) = delete;
};

}  // namespace corvane
