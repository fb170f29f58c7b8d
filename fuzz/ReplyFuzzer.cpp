// Every routine that reads a reply, against a USB library that answers with any status,
// any reported length and any bytes: the register rows, the data word, the GPIO
// read-back, the interrupt thresholds (the panel's own handler, on Qt's offscreen
// platform) and the script rows. None may read past what arrived or crash on it.
#include <fuzzer/FuzzedDataProvider.h>

#include <QApplication>
#include <QFile>
#include <QTemporaryDir>
#include <cstdlib>
#include <memory>

#include "FuzzUsbLibrary.h"
#include "boardlink/Link.h"
#include "boardlink/Transfers.h"
#include "boardlink/frmGPIO.h"
#include "core/Clock.h"
#include "core/DialogService.h"
#include "core/NamedControls.h"
#include "core/Program.h"
#include "panel/frmLXQ6540.h"
#include "script/ScriptEngine.h"

namespace corvane::fuzz {
namespace {

class SilentDialogs : public DialogService {
 public:
  MessageResult message(const QString&, MessageButtons) override { return MessageResult::Ok; }
  QString openFile(const FileDialogRequest&) override { return {}; }
  QString saveFile(const FileDialogRequest&) override { return {}; }
  void beep() override {}
};

// Reads and writes of one and two bytes, a write of two registers, a decoded word,
// a device address change and back.
constexpr const char kScript[] =
    "0, A0\r\n04,,0A\r\n04,,XXXX\r\n02,,xxxx\r\n10,55,55\r\n0102,55\r\n`A8A\r\n04,,00\r\n`A88\r\n06,,1X\r\n";

struct Bench {
  Bench() {
    program.env.usb = &usb;
    program.env.clock = &clock;
    program.env.dialogs = &dialogs;
    program.env.vendorId = CORVANE_DEFAULT_VENDOR_ID;
    program.shell.DeviceType = QStringLiteral("LXQ6540");
    UsbInit(program);
    UsbOpen(program);
    KeepLinkForChip(program, 0x88);
    panel = std::make_unique<frmLXQ6540>(program);
    panel->setAddressBoxText(QStringLiteral("88"));

    QTemporaryDir dir;  // the rows are in the grid once loaded
    const QString path = dir.filePath(QStringLiteral("rows.txt"));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(kScript) < 0) std::abort();
    file.close();
    engine.FormLoad();
    engine.ScriptPath = path;
    engine.ScriptFileChosen = true;
    if (!engine.LoadScriptFile()) std::abort();
  }

  FakeClock clock;
  FuzzUsbLibrary usb;
  SilentDialogs dialogs;
  Program program;
  std::unique_ptr<frmLXQ6540> panel;
  NamedControls scriptForm;
  script::ScriptEngine engine{program, scriptForm};
};

Bench* bench = nullptr;

}  // namespace
}  // namespace corvane::fuzz

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  setenv("QT_QPA_PLATFORM", "offscreen", 1);
  static int argc = 1;
  static char name[] = "fuzz_replies";
  static char* argv[] = {name, nullptr};
  static QApplication app(argc, argv);
  corvane::fuzz::bench = new corvane::fuzz::Bench;  // lives for the run
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace corvane;
  fuzz::Bench& b = *fuzz::bench;
  Program& p = b.program;
  FuzzedDataProvider input(data, size);
  b.usb.feed(&input);
  p.tx.BusBusy = false;
  p.tx.AccessDeferred = false;
  p.link.CurrentForm = &b.panel->ui();
  for (int step = 0; step < 8 && input.remaining_bytes() > 0; ++step) {
    const int row = input.ConsumeIntegralInRange<int>(0, 15);
    switch (input.ConsumeIntegralInRange<int>(0, 5)) {
      case 0: ReadRegisterRow(p, row); break;
      case 1: {
        std::int32_t count = 0;
        ReadAdcWord(p, count);
        break;
      }
      case 2: EnsureGpioForm(p).cmdGPIO_Write_Click(); break;
      case 3: b.panel->cmdReadILimits_Click(); break;
      case 4: b.panel->cmdRDReg_Click(row % 9); break;
      case 5: b.engine.cmdExecAll(); break;
    }
  }
  b.usb.feed(nullptr);
  return 0;
}
