#pragma once
// The subcommands that run without windows: what the command line accepts after the
// program's name, and where a parsed one is run.
#include <QCommandLineParser>
#include <vector>

#include "shell/CommandLine.h"

namespace corvane {

const std::vector<SubcommandEntry>& Subcommands();

// Runs `request.subcommand`, with its options in `parser`. Returns the exit status.
int RunSubcommand(const LaunchRequest& request, const QCommandLineParser& parser, int argc, char** argv);

// The subcommands themselves (HeadlessScript.cpp, HeadlessRegisters.cpp, HeadlessCollect.cpp).
int RunScriptSubcommand(const LaunchRequest& request, const QCommandLineParser& parser, int argc, char** argv);
int RunRegistersSubcommand(const LaunchRequest& request, const QCommandLineParser& parser, int argc, char** argv);
int RunCollectSubcommand(const LaunchRequest& request, const QCommandLineParser& parser, int argc, char** argv);
// HeadlessReport.cpp: pictures and statistics of sample logs.
int RunReportSubcommand(const LaunchRequest& request, const QCommandLineParser& parser, int argc, char** argv);
// LogViewerLaunch.cpp: the log viewer window on the logs given.
int RunViewSubcommand(const LaunchRequest& request, const QCommandLineParser& parser, int argc, char** argv);

}  // namespace corvane
