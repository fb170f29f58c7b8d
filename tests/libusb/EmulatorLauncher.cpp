// Runs a program on the emulated evaluation board: creates the umockdev testbed with
// the board plugged in, starts the program as a child that inherits the testbed
// (UMOCKDEV_DIR) and the umockdev preload library, and answers the board's usbfs
// requests here until the child ends. Lines on standard input plug and unplug the
// board: "unplug", "plug", "quit"; with several boards, "unplug 1-2" names one.
//
// --boards N puts N boards on the bus, on ports 1-1 to 1-N; PROGRAM may be a shell that
// starts several programs, which then share them, each with its hot-plug notices.
//
// Usage (under umockdev-wrapper):
//   corvane-emulated-board [--vendor-id 0xC0A1] [--boards N] -- PROGRAM [ARGS...]
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <memory>
#include <string>
#include <vector>

#include "core/Clock.h"
#include "libusb/EmulatedBoard.h"
#include "sim/SimBoard.h"

extern char** environ;

namespace {

volatile sig_atomic_t g_stopRequested = 0;

void onStopSignal(int) { g_stopRequested = 1; }

int usage() {
  std::fprintf(stderr, "usage: corvane-emulated-board [--vendor-id ID] [--boards N] -- PROGRAM [ARGS...]\n");
  return 2;
}

// The child's status as a shell reports it.
int exitCodeOf(int status) {
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
  return 1;
}

// True once "quit" asked the program to end, so its end by that signal is a normal one.
bool g_quitRequested = false;

using Boards = std::vector<std::unique_ptr<corvane::test::EmulatedBoard>>;

// The board a command names ("unplug 1-2"), the first when it names none.
corvane::test::EmulatedBoard* named(const std::string& line, const Boards& boards) {
  const std::size_t space = line.find(' ');
  if (space == std::string::npos) return boards.front().get();
  const std::string path = line.substr(space + 1);
  for (const auto& board : boards)
    if (board->portPath() == path) return board.get();
  return nullptr;
}

void handleCommand(const std::string& line, const Boards& boards, pid_t child) {
  const std::string verb = line.substr(0, line.find(' '));
  corvane::test::EmulatedBoard* board = named(line, boards);
  if ((verb == "unplug" || verb == "plug") && board == nullptr) {
    std::fprintf(stderr, "emulated board: no board at %s\n", line.substr(line.find(' ') + 1).c_str());
  } else if (verb == "unplug") {
    board->unplug();
    std::fprintf(stderr, "emulated board: %s unplugged\n", board->portPath().c_str());
  } else if (verb == "plug") {
    board->plug();
    std::fprintf(stderr, "emulated board: %s plugged in as %s\n", board->portPath().c_str(), board->devNode().c_str());
  } else if (line == "quit") {
    g_quitRequested = true;
    kill(child, SIGTERM);
  } else if (!line.empty()) {
    std::fprintf(stderr, "emulated board: commands are plug [PATH], unplug [PATH], quit\n");
  }
}

}  // namespace

int main(int argc, char** argv) {
  std::uint16_t vendorId = CORVANE_DEFAULT_VENDOR_ID;
  int count = 1;
  int programAt = -1;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--") {
      programAt = i + 1;
      break;
    }
    if (arg == "--vendor-id" && i + 1 < argc) {
      vendorId = static_cast<std::uint16_t>(std::strtoul(argv[++i], nullptr, 0));
    } else if (arg == "--boards" && i + 1 < argc) {
      count = static_cast<int>(std::strtol(argv[++i], nullptr, 10));
      if (count < 1 || count > 16) return usage();
    } else {
      return usage();
    }
  }
  if (programAt < 0 || programAt >= argc) return usage();
  const char* preload = std::getenv("LD_PRELOAD");
  if (preload == nullptr || std::strstr(preload, "umockdev-preload") == nullptr) {
    std::fprintf(stderr, "corvane-emulated-board: run it under umockdev-wrapper\n");
    return 2;
  }

  try {
    corvane::SteadyClock clock;
    corvane::test::EmulatedBus bus;
    std::vector<std::unique_ptr<corvane::sim::SimBoard>> firmware;
    Boards boards;
    for (int k = 1; k <= count; ++k) {
      firmware.push_back(std::make_unique<corvane::sim::SimBoard>(clock));
      boards.push_back(std::make_unique<corvane::test::EmulatedBoard>(bus, *firmware.back(), "1-" + std::to_string(k),
                                                                      vendorId));
      boards.back()->plug();
      std::fprintf(stderr, "emulated board: %04x:2005 on port %s plugged in as %s\n", vendorId,
                   boards.back()->portPath().c_str(), boards.back()->devNode().c_str());
    }

    struct sigaction stop {};
    stop.sa_handler = onStopSignal;
    sigaction(SIGINT, &stop, nullptr);
    sigaction(SIGTERM, &stop, nullptr);

    pid_t child = 0;
    // Every program the child starts gets a hot-plug socket of its own, so several
    // programs on the bus may start at once and each hears its own board's unplug.
    const std::string preloads = std::string(CORVANE_OWN_EVENT_SOCKET) + ":" + preload;
    setenv("LD_PRELOAD", preloads.c_str(), 1);
    const int spawned = posix_spawnp(&child, argv[programAt], nullptr, nullptr, argv + programAt, environ);
    if (spawned != 0) {
      std::fprintf(stderr, "corvane-emulated-board: cannot start %s: %s\n", argv[programAt], std::strerror(spawned));
      return 127;
    }

    std::string line;
    bool input = true;
    while (true) {
      int status = 0;
      const pid_t done = waitpid(child, &status, WNOHANG);
      if (done == child) {
        if (g_quitRequested && WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM) return 0;
        return exitCodeOf(status);
      }
      if (done < 0 && errno != EINTR) return 1;
      if (g_stopRequested) {
        kill(child, SIGTERM);
        g_stopRequested = 0;
      }
      pollfd in{STDIN_FILENO, POLLIN, 0};
      if (poll(&in, input ? 1 : 0, 100) > 0 && (in.revents & (POLLIN | POLLHUP))) {
        char buffer[256];
        const ssize_t n = read(STDIN_FILENO, buffer, sizeof buffer);
        if (n <= 0) {
          input = false;  // no more commands; keep serving the board
          continue;
        }
        for (ssize_t k = 0; k < n; ++k) {
          if (buffer[k] == '\n') {
            handleCommand(line, boards, child);
            line.clear();
          } else if (buffer[k] != '\r') {
            line += buffer[k];
          }
        }
      }
    }
  } catch (const std::exception& e) {
    std::fprintf(stderr, "corvane-emulated-board: %s\n", e.what());
    return 1;
  }
}
