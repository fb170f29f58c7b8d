#pragma once
// Command-line options that set the simulated board's scene.
#include <QCommandLineParser>
#include <QString>

#include "sim/SimScene.h"

namespace corvane::sim {

// --sim-lux N, --sim-ir N, --sim-prox N, --sim-vary, --sim-noise PCT, --sim-seed N
void AddSceneOptions(QCommandLineParser& parser);

// Fills `scene` from the parsed options (levels not given keep their defaults). The
// scene varies unless a level is given; --sim-vary makes it vary in any case. False,
// with a message in `error`, when a value is not a number in its range.
bool SceneFromOptions(const QCommandLineParser& parser, SimScene& scene, QString* error);

}  // namespace corvane::sim
