#include "boardlink/libusb/LibusbLibrary.h"

#include <libusb.h>

#include <atomic>
#include <chrono>
#include <climits>
#include <cstdio>
#include <condition_variable>
#include <deque>
#include <map>
#include <mutex>
#include <shared_mutex>
#include <thread>
#include <utility>

namespace corvane {

namespace {

// How long one pass of the backend thread waits for libusb events. Short, so hot-plug
// work queued by a callback that ran on another thread is not left waiting long.
constexpr auto kEventPassTimeout = std::chrono::milliseconds(50);
// Init returns once the boards present at start have been offered to the attach handler.
constexpr auto kEnumerationWait = std::chrono::milliseconds(3000);

std::uint32_t statusOf(int libusbError) {
  switch (libusbError) {
    case LIBUSB_SUCCESS: return usbstatus::Success;
    case LIBUSB_ERROR_TIMEOUT: return usbstatus::Timeout;
    case LIBUSB_ERROR_PIPE: return usbstatus::Stall;
    case LIBUSB_ERROR_NO_DEVICE: return usbstatus::NoDevice;
    case LIBUSB_ERROR_OVERFLOW: return usbstatus::Overflow;
    default: return usbstatus::Failed;
  }
}

// pipe = endpoint number, plus 128 for IN
std::uint8_t endpointOf(std::uint32_t pipe) {
  return pipe >= 128 ? static_cast<std::uint8_t>(LIBUSB_ENDPOINT_IN | ((pipe - 128) & 0x0F))
                     : static_cast<std::uint8_t>(pipe & 0x0F);
}

struct OpenDevice {
  libusb_device* device = nullptr;         // one reference held
  libusb_device_handle* handle = nullptr;  // null once closed
  std::map<std::uint8_t, int> endpointTypes;  // address -> LIBUSB_TRANSFER_TYPE_*
  std::atomic<int> claimedInterface{-1};
  // Transfers hold it shared; closing holds it alone, so a handle is never closed
  // under a transfer that is still using it.
  std::shared_mutex io;
};

struct HeldInfo {
  libusb_device_descriptor device{};
  libusb_config_descriptor* config = nullptr;
};

struct HotplugWork {
  libusb_hotplug_event event;
  libusb_device* device;  // one reference held
};

}  // namespace

struct LibusbLibrary::Impl {
  mutable std::mutex mutex;  // guards everything below except the thread object
  libusb_context* ctx = nullptr;
  libusb_hotplug_callback_handle hotplug = 0;
  bool hotplugRegistered = false;
  UsbHandle driver = 0;
  UsbEventTable events;
  std::uint16_t vendorId = 0;
  std::string openFailure;
  UsbHandle nextId = 0x100;  // never reused, across sessions too
  std::map<UsbHandle, std::shared_ptr<OpenDevice>> devices;
  std::map<UsbHandle, HeldInfo> infos;
  std::deque<HotplugWork> work;
  std::uint64_t workQueued = 0;
  std::uint64_t workDone = 0;
  std::condition_variable workProgress;

  std::thread thread;
  std::atomic<bool> stopping{false};

  UsbHandle newId() {
    UsbHandle id = nextId++;
    if (nextId == 0) nextId = 0x100;
    return id;
  }

  std::shared_ptr<OpenDevice> find(UsbHandle id) const {
    std::lock_guard lock(mutex);
    auto it = devices.find(id);
    return it == devices.end() ? nullptr : it->second;
  }

  // Hot-plug callback: runs inside libusb's event handling, on whichever thread that
  // is, so it only queues the work for the backend thread.
  static int onHotplug(libusb_context*, libusb_device* device, libusb_hotplug_event event, void* self) {
    auto* impl = static_cast<Impl*>(self);
    libusb_context* ctx = nullptr;
    {
      std::lock_guard lock(impl->mutex);
      impl->work.push_back({event, libusb_ref_device(device)});
      ++impl->workQueued;
      ctx = impl->ctx;
    }
    if (ctx) libusb_interrupt_event_handler(ctx);  // wakes the backend thread
    return 0;
  }

  void threadLoop() {
    while (!stopping.load()) {
      timeval tv{0, static_cast<suseconds_t>(std::chrono::microseconds(kEventPassTimeout).count())};
      libusb_handle_events_timeout_completed(ctx, &tv, nullptr);
      runQueuedWork();
    }
  }

  void runQueuedWork() {
    while (!stopping.load()) {
      HotplugWork item{};
      {
        std::lock_guard lock(mutex);
        if (work.empty()) return;
        item = work.front();
        work.pop_front();
      }
      if (item.event == LIBUSB_HOTPLUG_EVENT_DEVICE_ARRIVED) arrived(item.device);
      else left(item.device);
      libusb_unref_device(item.device);
      {
        std::lock_guard lock(mutex);
        ++workDone;
      }
      workProgress.notify_all();
    }
  }

  void arrived(libusb_device* device) {
    {
      std::lock_guard lock(mutex);
      for (const auto& [id, open] : devices)
        if (open->device == device) return;  // enumeration and arrival can both report it
    }
    libusb_device_handle* handle = nullptr;
    const int opened = libusb_open(device, &handle);
    if (opened != LIBUSB_SUCCESS) {
      unopened(device, opened);
      return;
    }
    {
      std::lock_guard lock(mutex);
      openFailure.clear();
    }
    auto open = std::make_shared<OpenDevice>();
    open->device = libusb_ref_device(device);
    open->handle = handle;
    libusb_config_descriptor* config = nullptr;
    if (libusb_get_active_config_descriptor(device, &config) == LIBUSB_SUCCESS ||
        libusb_get_config_descriptor(device, 0, &config) == LIBUSB_SUCCESS) {
      for (int i = 0; i < config->bNumInterfaces; ++i)
        for (int a = 0; a < config->interface[i].num_altsetting; ++a) {
          const libusb_interface_descriptor& alt = config->interface[i].altsetting[a];
          for (int e = 0; e < alt.bNumEndpoints; ++e)
            open->endpointTypes[alt.endpoint[e].bEndpointAddress] = alt.endpoint[e].bmAttributes & 0x03;
        }
      libusb_free_config_descriptor(config);
    }
    UsbHandle id = 0;
    std::function<bool(UsbHandle)> attach;
    {
      std::lock_guard lock(mutex);
      id = newId();
      devices[id] = open;
      attach = events.attach;
    }
    const bool accepted = attach ? attach(id) : false;
    if (!accepted) close(id);
  }

  // A board that is there but cannot be opened would otherwise look like no board.
  void unopened(libusb_device* device, int error) {
    std::uint16_t vid = 0;
    {
      std::lock_guard lock(mutex);
      vid = vendorId;
    }
    char text[512];
    std::snprintf(text, sizeof text,
                  "A board was found (bus %03u, device %03u) but could not be opened: %s. Without root, it needs "
                  "the udev rule for vendor ID 0x%04X: corvane-als --udev-rule --vendor-id 0x%04X | sudo tee "
                  "/etc/udev/rules.d/60-corvane-als.rules, then plug the board in again.",
                  libusb_get_bus_number(device), libusb_get_device_address(device), libusb_strerror(error), vid, vid);
    std::fprintf(stderr, "%s\n", text);
    std::fflush(stderr);
    std::lock_guard lock(mutex);
    openFailure = text;
  }

  void left(libusb_device* device) {
    UsbHandle id = 0;
    std::function<void(UsbHandle)> detach;
    {
      std::lock_guard lock(mutex);
      for (const auto& [known, open] : devices)
        if (open->device == device) id = known;
      detach = events.detach;
    }
    if (id == 0) return;  // refused or never opened
    if (detach) detach(id);
    close(id);
  }

  // Forgets the id at once, then closes the handle when no transfer uses it any more.
  void close(UsbHandle id) {
    std::shared_ptr<OpenDevice> open;
    {
      std::lock_guard lock(mutex);
      auto it = devices.find(id);
      if (it == devices.end()) return;
      open = std::move(it->second);
      devices.erase(it);
    }
    std::unique_lock io(open->io);
    if (open->handle) {
      const int claimed = open->claimedInterface.exchange(-1);
      if (claimed >= 0) libusb_release_interface(open->handle, claimed);
      libusb_close(open->handle);
      open->handle = nullptr;
    }
    if (open->device) {
      libusb_unref_device(open->device);
      open->device = nullptr;
    }
  }
};

LibusbLibrary::LibusbLibrary() : impl_(std::make_unique<Impl>()) {}

LibusbLibrary::~LibusbLibrary() {
  UsbHandle driver = 0;
  {
    std::lock_guard lock(impl_->mutex);
    driver = impl_->driver;
  }
  if (driver != 0) Uninit(driver);
}

std::uint32_t LibusbLibrary::Init(UsbHandle* driver, const UsbMatch& match, const UsbEventTable& events) {
  if (driver) *driver = 0;
  {
    std::lock_guard lock(impl_->mutex);
    if (impl_->ctx) {
      if (driver) *driver = impl_->driver;
      return usbstatus::Success;
    }
  }
  libusb_context* ctx = nullptr;
  if (libusb_init(&ctx) != LIBUSB_SUCCESS) return usbstatus::Failed;
  if (!libusb_has_capability(LIBUSB_CAP_HAS_HOTPLUG)) {
    libusb_exit(ctx);
    return usbstatus::Failed;
  }
  {
    std::lock_guard lock(impl_->mutex);
    impl_->ctx = ctx;
    impl_->events = events;
    impl_->vendorId = match.vendorId;
    impl_->openFailure.clear();
    impl_->driver = impl_->newId();
    impl_->workQueued = impl_->workDone = 0;
  }
  impl_->stopping = false;
  impl_->thread = std::thread([impl = impl_.get()] { impl->threadLoop(); });

  libusb_hotplug_callback_handle hotplug = 0;
  const int r = libusb_hotplug_register_callback(
      ctx, static_cast<libusb_hotplug_event>(LIBUSB_HOTPLUG_EVENT_DEVICE_ARRIVED | LIBUSB_HOTPLUG_EVENT_DEVICE_LEFT),
      LIBUSB_HOTPLUG_ENUMERATE, match.vendorId, match.productId, LIBUSB_HOTPLUG_MATCH_ANY, &Impl::onHotplug,
      impl_.get(), &hotplug);
  if (r != LIBUSB_SUCCESS) {
    Uninit(impl_->driver);
    return usbstatus::Failed;
  }
  std::unique_lock lock(impl_->mutex);
  impl_->hotplug = hotplug;
  impl_->hotplugRegistered = true;
  if (driver) *driver = impl_->driver;
  // Boards present now were queued during the registration: let the backend thread
  // offer them to the attach handler before returning, as the library promises.
  const std::uint64_t enumerated = impl_->workQueued;
  impl_->workProgress.wait_for(lock, kEnumerationWait,
                               [this, enumerated] { return impl_->workDone >= enumerated || impl_->stopping; });
  return usbstatus::Success;
}

std::uint32_t LibusbLibrary::SetInterface(UsbHandle device, std::uint32_t interfaceNum,
                                          std::uint32_t alternateSetting) {
  auto open = impl_->find(device);
  if (!open) return usbstatus::InvalidHandle;
  if (interfaceNum > 255 || alternateSetting > 255) return usbstatus::InterfaceRefused;
  std::shared_lock io(open->io);
  if (!open->handle) return usbstatus::InvalidHandle;
  const int iface = static_cast<int>(interfaceNum);
  // A kernel driver bound to the interface would keep us from claiming it.
  if (libusb_kernel_driver_active(open->handle, iface) == 1) libusb_detach_kernel_driver(open->handle, iface);
  int r = libusb_claim_interface(open->handle, iface);
  if (r != LIBUSB_SUCCESS) return r == LIBUSB_ERROR_NO_DEVICE ? usbstatus::NoDevice : usbstatus::InterfaceRefused;
  open->claimedInterface = iface;
  r = libusb_set_interface_alt_setting(open->handle, iface, static_cast<int>(alternateSetting));
  if (r != LIBUSB_SUCCESS) {
    libusb_release_interface(open->handle, iface);
    open->claimedInterface = -1;
    return r == LIBUSB_ERROR_NO_DEVICE ? usbstatus::NoDevice : usbstatus::InterfaceRefused;
  }
  return usbstatus::Success;
}

std::uint32_t LibusbLibrary::GetDeviceInfo(UsbHandle device, UsbHandle* deviceInfo) {
  if (deviceInfo) *deviceInfo = 0;
  auto open = impl_->find(device);
  if (!open) return usbstatus::InvalidHandle;
  HeldInfo info;
  {
    std::shared_lock io(open->io);
    if (!open->device) return usbstatus::InvalidHandle;
    if (libusb_get_device_descriptor(open->device, &info.device) != LIBUSB_SUCCESS) return usbstatus::Failed;
    const int r = libusb_get_active_config_descriptor(open->device, &info.config);
    if (r != LIBUSB_SUCCESS) return statusOf(r);
  }
  std::lock_guard lock(impl_->mutex);
  const UsbHandle id = impl_->newId();
  impl_->infos[id] = info;
  if (deviceInfo) *deviceInfo = id;
  return usbstatus::Success;
}

void LibusbLibrary::PutDeviceInfo(UsbHandle deviceInfo) {
  libusb_config_descriptor* config = nullptr;
  {
    std::lock_guard lock(impl_->mutex);
    auto it = impl_->infos.find(deviceInfo);
    if (it == impl_->infos.end()) return;
    config = it->second.config;
    impl_->infos.erase(it);
  }
  if (config) libusb_free_config_descriptor(config);
}

std::uint32_t LibusbLibrary::Transfer(UsbHandle device, std::uint32_t pipe, bool read, std::uint8_t* buffer,
                                      std::uint32_t length, std::uint32_t* bytesDone, std::uint32_t timeoutMs) {
  if (bytesDone) *bytesDone = 0;
  auto open = impl_->find(device);
  if (!open) return usbstatus::InvalidHandle;
  if (read != (pipe >= 128) || length > static_cast<std::uint32_t>(INT_MAX) || (length > 0 && buffer == nullptr))
    return usbstatus::Failed;
  const std::uint8_t endpoint = endpointOf(pipe);
  std::shared_lock io(open->io);
  if (!open->handle) return usbstatus::InvalidHandle;
  auto type = open->endpointTypes.find(endpoint);
  const bool interrupt = type != open->endpointTypes.end() && type->second == LIBUSB_TRANSFER_TYPE_INTERRUPT;
  int transferred = 0;
  const int r = interrupt ? libusb_interrupt_transfer(open->handle, endpoint, buffer, static_cast<int>(length),
                                                      &transferred, timeoutMs)
                          : libusb_bulk_transfer(open->handle, endpoint, buffer, static_cast<int>(length),
                                                 &transferred, timeoutMs);
  if (bytesDone) *bytesDone = static_cast<std::uint32_t>(transferred < 0 ? 0 : transferred);
  return statusOf(r);
}

std::uint32_t LibusbLibrary::ResetDevice(UsbHandle device) {
  auto open = impl_->find(device);
  if (!open) return usbstatus::InvalidHandle;
  std::shared_lock io(open->io);
  if (!open->handle) return usbstatus::InvalidHandle;
  return statusOf(libusb_reset_device(open->handle));
}

std::uint32_t LibusbLibrary::ResetPipe(UsbHandle device, std::uint32_t pipe) {
  auto open = impl_->find(device);
  if (!open) return usbstatus::InvalidHandle;
  std::shared_lock io(open->io);
  if (!open->handle) return usbstatus::InvalidHandle;
  return statusOf(libusb_clear_halt(open->handle, endpointOf(pipe)));
}

std::uint32_t LibusbLibrary::Uninit(UsbHandle driver) {
  libusb_context* ctx = nullptr;
  bool registered = false;
  libusb_hotplug_callback_handle hotplug = 0;
  // The backend thread cannot join itself: a handler must not take the library down.
  if (impl_->thread.get_id() == std::this_thread::get_id()) return usbstatus::Failed;
  {
    std::lock_guard lock(impl_->mutex);
    if (!impl_->ctx || driver == 0 || driver != impl_->driver) return usbstatus::InvalidHandle;
    ctx = impl_->ctx;
    registered = impl_->hotplugRegistered;
    hotplug = impl_->hotplug;
    impl_->hotplugRegistered = false;
  }
  if (registered) libusb_hotplug_deregister_callback(ctx, hotplug);
  impl_->stopping = true;
  impl_->workProgress.notify_all();
  libusb_interrupt_event_handler(ctx);
  if (impl_->thread.joinable()) impl_->thread.join();

  std::deque<HotplugWork> unhandled;
  std::vector<UsbHandle> open;
  std::map<UsbHandle, HeldInfo> infos;
  {
    std::lock_guard lock(impl_->mutex);
    unhandled.swap(impl_->work);
    for (const auto& [id, device] : impl_->devices) open.push_back(id);
    infos.swap(impl_->infos);
    impl_->events = {};
  }
  for (auto& item : unhandled) libusb_unref_device(item.device);
  for (UsbHandle id : open) impl_->close(id);
  for (auto& [id, info] : infos)
    if (info.config) libusb_free_config_descriptor(info.config);
  {
    std::lock_guard lock(impl_->mutex);
    impl_->ctx = nullptr;
    impl_->driver = 0;
  }
  libusb_exit(ctx);
  return usbstatus::Success;
}

bool LibusbLibrary::eventThreadRunning() const { return impl_->thread.joinable(); }

int LibusbLibrary::openDevices() const {
  std::lock_guard lock(impl_->mutex);
  return static_cast<int>(impl_->devices.size());
}

int LibusbLibrary::heldDeviceInfos() const {
  std::lock_guard lock(impl_->mutex);
  return static_cast<int>(impl_->infos.size());
}

bool LibusbLibrary::describe(UsbHandle deviceInfo, DeviceInfo* out) const {
  std::lock_guard lock(impl_->mutex);
  auto it = impl_->infos.find(deviceInfo);
  if (it == impl_->infos.end() || out == nullptr) return false;
  const HeldInfo& info = it->second;
  out->vendorId = info.device.idVendor;
  out->productId = info.device.idProduct;
  out->configurationValue = info.config ? info.config->bConfigurationValue : 0;
  out->interfaces = info.config ? info.config->bNumInterfaces : 0;
  out->endpoints = 0;
  if (info.config && info.config->bNumInterfaces > 0 && info.config->interface[0].num_altsetting > 0)
    out->endpoints = info.config->interface[0].altsetting[0].bNumEndpoints;
  return true;
}

std::string LibusbLibrary::boardOpenFailure() const {
  std::lock_guard lock(impl_->mutex);
  return impl_->openFailure;
}

}  // namespace corvane
