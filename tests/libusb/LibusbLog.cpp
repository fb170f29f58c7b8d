// The program's calls to libusb are linked through these (the linker's --wrap): each
// context gets libusb's warning level, and the device references and handles taken and
// given back are counted. A listener checks both at the end of every test.
#include "libusb/LibusbLog.h"

#include <gtest/gtest.h>
#include <libusb.h>

#include <atomic>
#include <mutex>

namespace corvane::test {
namespace {

// Keeps libusb's log lines and two running counts for the whole test process. libusb hands its
// lines to Collect, while the __wrap_ functions at the end adjust the counts around the real
// calls. The environment installs the log callback and the listener before the first test runs. At
// each test's end the listener empties the log and expects both counts at zero. The counts are not
// reset, so one left over also fails the tests that follow.
std::mutex gLogMutex;
std::vector<std::string> gLog;
std::atomic<long> gReferences{0};
std::atomic<long> gHandles{0};

void LIBUSB_CALL Collect(libusb_context*, enum libusb_log_level level, const char* line) {
  // A higher level is less severe: errors (1) and warnings (2) are kept, info (3) and debug (4)
  // dropped.
  if (level > LIBUSB_LOG_LEVEL_WARNING) return;
  std::lock_guard lock(gLogMutex);
  gLog.emplace_back(line ? line : "");
}

class LibusbLogCheck : public ::testing::EmptyTestEventListener {
  void OnTestEnd(const ::testing::TestInfo&) override {
    for (const std::string& line : TakeLibusbLog()) ADD_FAILURE() << "libusb: " << line;
    EXPECT_EQ(HeldDeviceReferences(), 0) << "device references taken and not given back";
    EXPECT_EQ(OpenDeviceHandles(), 0) << "device handles opened and not closed";
  }
};

class LibusbLogEnvironment : public ::testing::Environment {
  void SetUp() override {
    libusb_set_log_cb(nullptr, Collect, LIBUSB_LOG_CB_GLOBAL);
    ::testing::UnitTest::GetInstance()->listeners().Append(new LibusbLogCheck);
  }
};

// Registered during static initialization, because googletest needs its environments before
// RUN_ALL_TESTS.
[[maybe_unused]] ::testing::Environment* const gEnvironment =
    ::testing::AddGlobalTestEnvironment(new LibusbLogEnvironment);

}  // namespace

std::vector<std::string> TakeLibusbLog() {
  std::lock_guard lock(gLogMutex);
  std::vector<std::string> out;
  out.swap(gLog);
  return out;
}

// Taking the log empties it, so lines expected here no longer fail the test at its end.
void ExpectLibusbLogged(const std::vector<std::string>& parts) {
  const std::vector<std::string> lines = TakeLibusbLog();
  std::string all;
  for (const std::string& l : lines) all += l + "\n";
  // Stops here on a mismatch, so the loop below can't index past the shorter list.
  ASSERT_EQ(lines.size(), parts.size()) << all;
  for (std::size_t i = 0; i < parts.size(); ++i) EXPECT_NE(lines[i].find(parts[i]), std::string::npos) << all;
}

long HeldDeviceReferences() { return gReferences.load(); }
long OpenDeviceHandles() { return gHandles.load(); }

}  // namespace corvane::test

using corvane::test::gHandles;
using corvane::test::gReferences;

extern "C" {
int LIBUSB_CALL __real_libusb_init(libusb_context** ctx);
libusb_device* LIBUSB_CALL __real_libusb_ref_device(libusb_device* dev);
void LIBUSB_CALL __real_libusb_unref_device(libusb_device* dev);
ssize_t LIBUSB_CALL __real_libusb_get_device_list(libusb_context* ctx, libusb_device*** list);
void LIBUSB_CALL __real_libusb_free_device_list(libusb_device** list, int unref_devices);
int LIBUSB_CALL __real_libusb_open(libusb_device* dev, libusb_device_handle** handle);
void LIBUSB_CALL __real_libusb_close(libusb_device_handle* handle);

int LIBUSB_CALL __wrap_libusb_init(libusb_context** ctx) {
  const int r = __real_libusb_init(ctx);
  // Only an initialized context can take the option; a null ctx means libusb's default context.
  if (r == LIBUSB_SUCCESS) libusb_set_option(ctx ? *ctx : nullptr, LIBUSB_OPTION_LOG_LEVEL, LIBUSB_LOG_LEVEL_WARNING);
  return r;
}

libusb_device* LIBUSB_CALL __wrap_libusb_ref_device(libusb_device* dev) {
  ++gReferences;
  return __real_libusb_ref_device(dev);
}

void LIBUSB_CALL __wrap_libusb_unref_device(libusb_device* dev) {
  if (dev) --gReferences;
  __real_libusb_unref_device(dev);
}

ssize_t LIBUSB_CALL __wrap_libusb_get_device_list(libusb_context* ctx, libusb_device*** list) {
  const ssize_t n = __real_libusb_get_device_list(ctx, list);
  // Each listed device carries one reference, so three devices add 3; a negative n is an error
  // code.
  if (n > 0) gReferences += n;
  return n;
}

void LIBUSB_CALL __wrap_libusb_free_device_list(libusb_device** list, int unref_devices) {
  // Counted before the real call, which frees the array. With unref_devices zero the references
  // stay with the caller, and so in the count.
  if (list && unref_devices)
    for (libusb_device** d = list; *d; ++d) --gReferences;
  __real_libusb_free_device_list(list, unref_devices);
}

int LIBUSB_CALL __wrap_libusb_open(libusb_device* dev, libusb_device_handle** handle) {
  const int r = __real_libusb_open(dev, handle);
  // A failed open yields no handle to close.
  if (r == LIBUSB_SUCCESS) ++gHandles;
  return r;
}

void LIBUSB_CALL __wrap_libusb_close(libusb_device_handle* handle) {
  if (handle) --gHandles;
  __real_libusb_close(handle);
}
}
