/*
 * Turns the command line's scene options into a SimScene. One function registers the options on
 * the parser, and after parsing the other reads them back, checks their ranges and fills the
 * caller's scene. Both go through the same name constants, so AddSceneOptions has to run on the
 * parser before it parses and before SceneFromOptions queries it. Values are gathered in a copy
 * that replaces the caller's scene only once all of them have passed.
 */
#include "sim/SceneOptions.h"

#include <limits>

namespace corvane::sim {
namespace {

const QString kLux = QStringLiteral("sim-lux");
const QString kIr = QStringLiteral("sim-ir");
const QString kProx = QStringLiteral("sim-prox");
const QString kVary = QStringLiteral("sim-vary");
const QString kSeed = QStringLiteral("sim-seed");
const QString kNoise = QStringLiteral("sim-noise");

// An option that is not set counts as success and leaves `out` as it was, which is how defaults
// survive. On failure `out` is untouched too.
bool ReadLevel(const QCommandLineParser& parser, const QString& name, double low, double high, double& out,
               QString* error) {
  if (!parser.isSet(name)) return true;
  const QString text = parser.value(name);
  bool ok = false;
  const double value = text.trimmed().toDouble(&ok);
  if (!ok || !(value >= low && value <= high)) {
    // The arg call with several strings substitutes in one pass, so a "%3" typed by the user is
    // shown as it is.
    if (error)
      *error = QStringLiteral("Invalid value for --%1: \"%2\" (expected a number from %3 to %4)")
                   .arg(name, text, QString::number(low), QString::number(high));
    return false;
  }
  out = value;
  return true;
}

}  // namespace

void AddSceneOptions(QCommandLineParser& parser) {
  // A default scene supplies the defaults quoted in the help; they hold for callers that pass a
  // default SimScene to SceneFromOptions.
  const SimScene d;
  const QString constant = QStringLiteral(" Giving any level keeps the scene constant unless --sim-vary is given too.");
  parser.addOption({kLux,
                    QStringLiteral("Simulated board: ambient light in lux, 0 to 1000000 (default %1).").arg(d.lux) + constant,
                    QStringLiteral("lux")});
  parser.addOption({kIr,
                    QStringLiteral("Simulated board: infrared level as a fraction of the infrared full scale, "
                                   "0 to 1 (default %1).")
                            .arg(d.infrared) +
                        constant,
                    QStringLiteral("level")});
  parser.addOption({kProx,
                    QStringLiteral("Simulated board: reflection of the proximity target, 0 (nothing) to 1 "
                                   "(default %1).")
                            .arg(d.proximity) +
                        constant,
                    QStringLiteral("reflection")});
  parser.addOption({kVary, QStringLiteral("Simulated board: let the levels drift slowly with noise (the default "
                                          "when no level is given).")});
  parser.addOption({kNoise,
                    QStringLiteral("Simulated board: Gaussian noise on every level with a standard deviation of PCT "
                                   "percent, 0 to 100; the levels stay steady otherwise (with --sim-vary they also "
                                   "drift)."),
                    QStringLiteral("pct")});
  parser.addOption({kSeed,
                    QStringLiteral("Simulated board: seed of the scene's drift and noise, 0 to 4294967295 "
                                   "(default %1).")
                        .arg(d.seed),
                    QStringLiteral("n")});
}

bool SceneFromOptions(const QCommandLineParser& parser, SimScene& scene, QString* error) {
  SimScene s = scene;
  if (!ReadLevel(parser, kLux, 0.0, 1e6, s.lux, error)) return false;
  if (!ReadLevel(parser, kIr, 0.0, 1.0, s.infrared, error)) return false;
  if (!ReadLevel(parser, kProx, 0.0, 1.0, s.proximity, error)) return false;
  if (parser.isSet(kSeed)) {
    bool ok = false;
    // Parsed in 64 bits so that 4294967296 is seen as too large instead of wrapping to 0 in the
    // cast below.
    const qulonglong seed = parser.value(kSeed).trimmed().toULongLong(&ok);
    if (!ok || seed > std::numeric_limits<std::uint32_t>::max()) {
      if (error)
        *error = QStringLiteral("Invalid value for --%1: \"%2\" (expected a whole number from 0 to 4294967295)")
                     .arg(kSeed, parser.value(kSeed));
      return false;
    }
    s.seed = static_cast<std::uint32_t>(seed);
  }
  const bool levelGiven = parser.isSet(kLux) || parser.isSet(kIr) || parser.isSet(kProx);
  // With --sim-lux 500 alone this is false; with no level, or with --sim-vary, it is true.
  s.vary = parser.isSet(kVary) || !levelGiven;
  if (parser.isSet(kNoise)) {
    double percent = 0;
    if (!ReadLevel(parser, kNoise, 0.0, 100.0, percent, error)) return false;
    // A steady scene with noise only, unless --sim-vary asks for the drift as well.
    s.drift = parser.isSet(kVary);
    // Overrides the value set above, so noise works with a fixed level: --sim-lux 500 --sim-noise
    // 5 gives vary true, drift false and noiseAmount 0.05.
    s.vary = true;
    s.noise = true;
    s.noiseAmount = percent / 100.0;
    s.noiseShape = NoiseShape::Gaussian;
  }
  scene = s;
  return true;
}

}  // namespace corvane::sim
