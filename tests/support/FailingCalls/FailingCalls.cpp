// A library preloaded into a program under test (LD_PRELOAD) that makes chosen system
// calls fail on chosen files, the way a failing disk, a full network share or a
// file system that allocates late makes them fail. It is steered by the environment,
// read once when the program starts:
//
//   FAILING_CALLS_PATH      a shell pattern (fnmatch, '*' also matches '/') for the
//                           descriptors that fail, matched against the name the system
//                           gives the descriptor (/proc/self/fd): a temporary file made
//                           unnamed in FOLDER reads "FOLDER/#123 (deleted)", so
//                           "FOLDER/*" covers it. Without it nothing fails.
//   FAILING_CALLS_FDATASYNC an errno name (EIO, ENOSPC, ...): fdatasync and fsync fail.
//   FAILING_CALLS_CLOSE     an errno name: close closes the descriptor, then fails.
//   FAILING_CALLS_WRITE     an errno name: once FAILING_CALLS_AFTER bytes have gone to a
//                           descriptor, writes fail (the write that crosses the mark
//                           goes short, up to it); or "short": bytes past the mark are
//                           dropped while the write reports them written.
//   FAILING_CALLS_AFTER     bytes each descriptor writes before its writes fail (0).
//   FAILING_CALLS_NETLINK   an errno name: making a netlink socket fails, as where the
//                           system refuses the program the kernel's device notices (the
//                           USB library then cannot start). No path needed.
//
// Every call the library makes fail is said on standard error as
// "failing-calls: CALL PATH", so a test can tell the fault was met.
#include <dlfcn.h>
#include <errno.h>
#include <fnmatch.h>
#include <pthread.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

struct Settings {
  const char* pattern = nullptr;
  int fdatasyncError = 0;
  int closeError = 0;
  int writeError = 0;
  bool writeShort = false;
  long long after = 0;
  int netlinkError = 0;
};

Settings settings;

int ErrnoNamed(const char* name) {
  if (name == nullptr || *name == '\0') return 0;
  struct Named {
    const char* name;
    int code;
  };
  static const Named known[] = {{"EIO", EIO},       {"ENOSPC", ENOSPC}, {"EDQUOT", EDQUOT}, {"EFBIG", EFBIG},
                                {"EINTR", EINTR},   {"EPIPE", EPIPE},   {"EROFS", EROFS},   {"EBADF", EBADF},
                                {"EAGAIN", EAGAIN}, {"ENOTSUP", ENOTSUP}, {"EINVAL", EINVAL}, {"EACCES", EACCES}, {"EPERM", EPERM}};
  for (const Named& k : known)
    if (strcmp(k.name, name) == 0) return k.code;
  const int code = atoi(name);
  return code > 0 ? code : EIO;
}

__attribute__((constructor)) void ReadSettings() {
  settings.pattern = getenv("FAILING_CALLS_PATH");
  if (settings.pattern != nullptr && *settings.pattern == '\0') settings.pattern = nullptr;
  settings.fdatasyncError = ErrnoNamed(getenv("FAILING_CALLS_FDATASYNC"));
  settings.closeError = ErrnoNamed(getenv("FAILING_CALLS_CLOSE"));
  const char* write = getenv("FAILING_CALLS_WRITE");
  settings.writeShort = write != nullptr && strcmp(write, "short") == 0;
  if (!settings.writeShort) settings.writeError = ErrnoNamed(write);
  if (const char* after = getenv("FAILING_CALLS_AFTER")) settings.after = atoll(after);
  settings.netlinkError = ErrnoNamed(getenv("FAILING_CALLS_NETLINK"));
}

template <typename F>
F Next(const char* name) {
  return reinterpret_cast<F>(dlsym(RTLD_NEXT, name));
}

// Whether `fd` is one of the descriptors that fail; its name goes to `name`.
bool Chosen(int fd, char* name, size_t size) {
  if (settings.pattern == nullptr || fd < 0) return false;
  char link[64];
  snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
  const ssize_t n = readlink(link, name, size - 1);
  if (n <= 0) return false;
  name[n] = '\0';
  return fnmatch(settings.pattern, name, 0) == 0;
}

void Say(const char* call, const char* name) {
  char line[600];
  const int n = snprintf(line, sizeof line, "failing-calls: %s %s\n", call, name);
  using Write = ssize_t (*)(int, const void*, size_t);
  static const Write real = Next<Write>("write");
  if (n > 0 && real != nullptr) (void)!real(STDERR_FILENO, line, static_cast<size_t>(n) < sizeof line ? n : sizeof line - 1);
}

// Bytes written so far to each chosen descriptor, known by the file it is open on, so
// a number reused for another file starts again from nothing.
struct Written {
  dev_t device = 0;
  ino_t inode = 0;
  long long bytes = 0;
};
constexpr int kSlots = 1024;
Written written[kSlots];
pthread_mutex_t writtenLock = PTHREAD_MUTEX_INITIALIZER;

Written* SlotFor(int fd) {
  struct stat st {};
  if (fd >= kSlots || fstat(fd, &st) != 0) return nullptr;
  Written* slot = &written[fd];
  if (slot->device != st.st_dev || slot->inode != st.st_ino) *slot = Written{st.st_dev, st.st_ino, 0};
  return slot;
}

// fdatasync and fsync alike.
using SyncCall = int (*)(int);
int Sync(const char* call, SyncCall real, int fd) {
  char name[512];
  if (settings.fdatasyncError == 0 || !Chosen(fd, name, sizeof name)) return real(fd);
  Say(call, name);
  errno = settings.fdatasyncError;
  return -1;
}

}  // namespace

extern "C" {

ssize_t write(int fd, const void* data, size_t size) {
  using Write = ssize_t (*)(int, const void*, size_t);
  static const Write real = Next<Write>("write");
  char name[512];
  if ((settings.writeError == 0 && !settings.writeShort) || !Chosen(fd, name, sizeof name)) return real(fd, data, size);
  pthread_mutex_lock(&writtenLock);
  Written* slot = SlotFor(fd);
  const long long before = slot != nullptr ? slot->bytes : 0;
  const long long room = settings.after > before ? settings.after - before : 0;
  const size_t through = static_cast<unsigned long long>(room) < size ? static_cast<size_t>(room) : size;
  ssize_t done = 0;
  if (through > 0) done = real(fd, data, through);
  if (done > 0 && slot != nullptr) slot->bytes += done;
  pthread_mutex_unlock(&writtenLock);
  if (through == size || done < 0) return done;
  if (settings.writeShort) {
    Say("write (short)", name);
    return static_cast<ssize_t>(size);  // the rest is said to be written, and lost
  }
  if (done > 0) return done;  // a short write; the next one fails
  Say("write", name);
  errno = settings.writeError;
  return -1;
}

int fdatasync(int fd) {
  static const SyncCall real = Next<SyncCall>("fdatasync");
  return Sync("fdatasync", real, fd);
}

int fsync(int fd) {
  static const SyncCall real = Next<SyncCall>("fsync");
  return Sync("fsync", real, fd);
}

int socket(int domain, int type, int protocol) {
  using Socket = int (*)(int, int, int);
  static const Socket real = Next<Socket>("socket");
  if (settings.netlinkError == 0 || domain != AF_NETLINK) return real(domain, type, protocol);
  Say("socket", "netlink");
  errno = settings.netlinkError;
  return -1;
}

int close(int fd) {
  using Close = int (*)(int);
  static const Close real = Next<Close>("close");
  char name[512];
  if (settings.closeError == 0 || !Chosen(fd, name, sizeof name)) return real(fd);
  // As the kernel does: the descriptor is gone even though the close failed.
  real(fd);
  Say("close", name);
  errno = settings.closeError;
  return -1;
}

}  // extern "C"
