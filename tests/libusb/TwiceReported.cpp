// Stands in front of libusb's hot-plug registration for the backend linked into this
// test program: the real registration runs, then, while armed, each matching board
// present is reported once more.
#include "libusb/TwiceReported.h"

#include <dlfcn.h>
#include <libusb.h>

#include <atomic>

namespace corvane::test {
namespace {
// Starts unarmed, so registrations pass straight through until ReportArrivalsTwice(true). The flag
// is shared by the whole program and stays set until a call with false, so it carries over from
// one test to the next.
std::atomic<bool> gArmed{false};
}  // namespace

void ReportArrivalsTwice(bool armed) { gArmed = armed; }

}  // namespace corvane::test

extern "C" int LIBUSB_CALL libusb_hotplug_register_callback(libusb_context* ctx, int events, int flags,
                                                            int vendor_id, int product_id, int dev_class,
                                                            libusb_hotplug_callback_fn cb_fn, void* user_data,
                                                            libusb_hotplug_callback_handle* callback_handle) {
  using Register = int(LIBUSB_CALL*)(libusb_context*, int, int, int, int, int, libusb_hotplug_callback_fn, void*,
                                     libusb_hotplug_callback_handle*);
  // RTLD_NEXT searches the objects loaded after this one. A default lookup could find this very
  // function, and the call below would then recurse. The static keeps the pointer from the first
  // call.
  static const auto real = reinterpret_cast<Register>(::dlsym(RTLD_NEXT, "libusb_hotplug_register_callback"));
  if (real == nullptr) return LIBUSB_ERROR_NOT_SUPPORTED;
  const int r = real(ctx, events, flags, vendor_id, product_id, dev_class, cb_fn, user_data, callback_handle);
  // Repeats follow a successful registration whose event mask includes arrivals; one for
  // departures alone gets none.
  if (r != LIBUSB_SUCCESS || !corvane::test::gArmed.load() || (events & LIBUSB_HOTPLUG_EVENT_DEVICE_ARRIVED) == 0)
    return r;
  libusb_device** list = nullptr;
  // On failure n is negative, so the loop is skipped and list stays null.
  const ssize_t n = libusb_get_device_list(ctx, &list);
  for (ssize_t i = 0; i < n; ++i) {
    libusb_device_descriptor d{};
    if (libusb_get_device_descriptor(list[i], &d) != LIBUSB_SUCCESS) continue;
    const bool matches = (vendor_id == LIBUSB_HOTPLUG_MATCH_ANY || d.idVendor == vendor_id) &&
                         (product_id == LIBUSB_HOTPLUG_MATCH_ANY || d.idProduct == product_id);
    if (matches) cb_fn(ctx, list[i], LIBUSB_HOTPLUG_EVENT_DEVICE_ARRIVED, user_data);
  }
  // The 1 also drops the list's reference on each board, so a callback that keeps a board needs
  // its own.
  if (list) libusb_free_device_list(list, 1);
  return r;
}
