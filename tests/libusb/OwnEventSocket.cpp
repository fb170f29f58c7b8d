// Preloaded, ahead of the emulator, into each program started on the emulated bus: it
// gives the program's hot-plug socket a descriptor number of its own. The emulator
// names a program's socket for hot-plug notices after that number, so two programs
// whose sockets got the same number (the same program started twice does) would share
// one name, and only the last one started would hear an unplug.
//
// EMULATED_EVENT_SOCKET_FD chooses the number; without it the number comes from the
// process ID.
#include <dlfcn.h>
#include <fcntl.h>
#include <linux/netlink.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

constexpr int kFillers = 1000;

int OwnNumber() {
  if (const char* chosen = getenv("EMULATED_EVENT_SOCKET_FD")) {
    const int n = atoi(chosen);
    if (n > 2) return n;
  }
  return 100 + static_cast<int>(getpid() % 800);
}

}  // namespace

extern "C" int socket(int domain, int type, int protocol) {
  using Socket = int (*)(int, int, int);
  static const Socket next = reinterpret_cast<Socket>(dlsym(RTLD_NEXT, "socket"));
  if (domain != AF_NETLINK || protocol != NETLINK_KOBJECT_UEVENT) return next(domain, type, protocol);
  // A new descriptor takes the lowest free number: the free numbers below the chosen
  // one are taken for the moment, so the socket gets it. They are opened on a folder
  // outside the emulator's, which keeps a table of what is opened in its own.
  const int own = OwnNumber();
  int fillers[kFillers];
  int taken = 0;
  while (taken < kFillers) {
    const int fd = open("/", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) break;
    if (fd >= own) {
      close(fd);
      break;
    }
    fillers[taken++] = fd;
  }
  const int fd = next(domain, type, protocol);
  for (int k = 0; k < taken; ++k) close(fillers[k]);
  return fd;
}
