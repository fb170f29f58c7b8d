// The script loader on any bytes as a script file: a real file in a temporary folder,
// loaded as the script form loads it. The grid gets one row per line read.
#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>
#include <cstdlib>

#include "core/NamedControls.h"
#include "core/Program.h"
#include "script/ScriptEngine.h"

namespace {

QTemporaryDir* folder = nullptr;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  static int argc = 1;
  static char name[] = "fuzz_script_loader";
  static char* argv[] = {name, nullptr};
  static QCoreApplication app(argc, argv);
  static QTemporaryDir dir;  // removed when the run ends
  folder = &dir;
  if (!folder->isValid()) std::abort();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const QString path = folder->filePath(QStringLiteral("script.txt"));
  {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) std::abort();
    if (size > 0 && file.write(reinterpret_cast<const char*>(data), static_cast<qint64>(size)) < 0) std::abort();
  }
  corvane::Program program;
  corvane::NamedControls form;
  corvane::script::ScriptEngine engine(program, form);
  engine.FormLoad();
  engine.ScriptPath = path;
  engine.ScriptFileChosen = true;
  if (!engine.LoadScriptFile()) std::abort();
  return 0;
}
