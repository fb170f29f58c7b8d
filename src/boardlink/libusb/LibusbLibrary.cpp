#include "boardlink/libusb/LibusbLibrary.h"

#include <fcntl.h>
#include <libusb.h>
#include <linux/usbdevice_fs.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <climits>
#include <cstdio>
#include <condition_variable>
#include <cerrno>
#include <cstring>
#include <deque>
#include <map>
#include <mutex>
#include <shared_mutex>
#include <thread>
#include <utility>
#include <vector>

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

// "1-4.2": the bus number, then the port on each hub from the root down.
std::string portPathOf(libusb_device* device) {
  std::uint8_t ports[8] = {};
  const int n = libusb_get_port_numbers(device, ports, static_cast<int>(sizeof ports));
  std::string path = std::to_string(libusb_get_bus_number(device));
  if (n <= 0) return "usb" + path;  // a root hub has no port
  for (int i = 0; i < n; ++i) path += (i == 0 ? "-" : ".") + std::to_string(ports[i]);
  return path;
}

// The board's serial number string; empty when it has none or does not give it.
std::string serialOf(libusb_device* device, libusb_device_handle* handle) {
  libusb_device_descriptor d{};
  if (libusb_get_device_descriptor(device, &d) != LIBUSB_SUCCESS || d.iSerialNumber == 0) return {};
  unsigned char text[128] = {};
  const int n = libusb_get_string_descriptor_ascii(handle, d.iSerialNumber, text, static_cast<int>(sizeof text));
  return n > 0 ? std::string(reinterpret_cast<const char*>(text), static_cast<std::size_t>(n)) : std::string();
}

// Who has interface 0 of a board, asked of its device node without claiming anything:
// a claim, even one given back at once, would make a program starting in that instant
// find the board busy. The kernel names the driver bound to the interface; a program's
// claim binds "usbfs".
enum class Holder { None, Program, KernelDriver, Unknown };

Holder interfaceHolder(libusb_device* device) {
  char node[64];
  std::snprintf(node, sizeof node, "/dev/bus/usb/%03u/%03u", libusb_get_bus_number(device),
                libusb_get_device_address(device));
  const int fd = ::open(node, O_RDWR | O_CLOEXEC);
  if (fd < 0) return Holder::Unknown;
  usbdevfs_getdriver driver{};
  driver.interface = 0;
  const int r = ::ioctl(fd, USBDEVFS_GETDRIVER, &driver);
  const int error = errno;
  ::close(fd);
  if (r != 0) return error == ENODATA ? Holder::None : Holder::Unknown;
  driver.driver[sizeof driver.driver - 1] = '\0';
  return std::strcmp(driver.driver, "usbfs") == 0 ? Holder::Program : Holder::KernelDriver;
}

// A --board value that only a port path can be: digits, dashes and dots.
bool namesAPortPath(const std::string& choice) {
  return !choice.empty() && choice.find_first_not_of("0123456789-.") == std::string::npos;
}

struct OpenDevice {
  libusb_device* device = nullptr;         // one reference held
  libusb_device_handle* handle = nullptr;  // null once closed
  std::string path;
  std::string serial;  // empty when the board has none
  std::atomic<bool> heldElsewhere{false};  // the claim was answered busy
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
  libusb_device* device;  // one reference held; none for the offer that ends enumeration
};

// A matching board on the bus, taken or not.
struct PresentBoard {
  libusb_device* device;  // one reference held
  std::string path;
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
  std::string boardChoice;  // --board: a port path or serial number; empty = any
  std::string openFailure;
  // Boards on the bus in port-path order, and the one offered and accepted: one board
  // per program, so several programs share a bench of boards.
  std::vector<PresentBoard> present;
  UsbHandle taken = 0;
  bool enumerated = false;  // boards are offered once enumeration has seen them all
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

  // A transfer found the board gone: it is handled as having left, so the detach does
  // not hang on the hot-plug notice, which can come late or, on a busy bus, not at all.
  // The notice, when it comes, finds nothing left to do.
  void deviceGone(libusb_device* device) {
    libusb_context* c = nullptr;
    {
      std::lock_guard lock(mutex);
      if (!ctx || stopping.load()) return;
      work.push_back({LIBUSB_HOTPLUG_EVENT_DEVICE_LEFT, libusb_ref_device(device)});
      ++workQueued;
      c = ctx;
    }
    libusb_interrupt_event_handler(c);
  }

  void threadLoop() {
    while (!stopping.load()) {
      timeval tv{0, static_cast<suseconds_t>(std::chrono::microseconds(kEventPassTimeout).count())};
      libusb_handle_events_timeout_completed(ctx, &tv, nullptr);
      runQueuedWork();
    }
  }

  // All that is queued is taken in one go, so boards that arrive together (the
  // enumeration at Init) are offered in port-path order, not in the order found.
  void runQueuedWork() {
    while (!stopping.load()) {
      std::deque<HotplugWork> batch;
      {
        std::lock_guard lock(mutex);
        if (work.empty()) return;
        batch.swap(work);
      }
      // Boards are offered when one arrives, not when one leaves: a program whose board
      // was pulled waits for a board to come rather than move onto another.
      bool offer = false;
      for (HotplugWork& item : batch) {
        if (stopping.load()) break;
        if (item.device == nullptr) {
          std::lock_guard lock(mutex);
          enumerated = true;
          offer = true;
        } else if (item.event == LIBUSB_HOTPLUG_EVENT_DEVICE_ARRIVED) {
          arrived(item.device);
          offer = true;
        } else {
          left(item.device);
        }
      }
      if (offer && !stopping.load()) offerNext();
      for (HotplugWork& item : batch)
        if (item.device) libusb_unref_device(item.device);
      {
        std::lock_guard lock(mutex);
        workDone += batch.size();
      }
      workProgress.notify_all();
    }
  }

  void arrived(libusb_device* device) {
    const std::string path = portPathOf(device);
    std::lock_guard lock(mutex);
    for (const PresentBoard& board : present)
      if (board.device == device) return;  // enumeration and arrival can both report it
    auto at = present.begin();
    while (at != present.end() && !PortPathBefore(path, at->path)) ++at;
    present.insert(at, PresentBoard{libusb_ref_device(device), path});
  }

  // With no board taken, offers the free boards in port-path order until one is
  // accepted. A board another program holds is skipped with a line on standard error.
  void offerNext() {
    std::vector<PresentBoard> candidates;
    std::string choice;
    {
      std::lock_guard lock(mutex);
      if (!enumerated || taken != 0) return;
      for (const PresentBoard& board : present) candidates.push_back({libusb_ref_device(board.device), board.path});
      choice = boardChoice;
    }
    bool accepted = false;
    for (const PresentBoard& board : candidates) {
      if (!accepted && !stopping.load()) accepted = offer(board, choice);
      libusb_unref_device(board.device);
    }
  }

  // A board answered busy is held by another program's claim (the board list asks
  // without claiming, so it never makes a free board look held): skipped, and said so.
  bool offer(const PresentBoard& board, const std::string& choice) {
    bool held = false;
    if (offerOnce(board, choice, &held)) return true;
    if (held) {
      const std::string text = BoardHeldText(board.path);
      std::lock_guard lock(mutex);
      if (openFailure != text) {
        std::fprintf(stderr, "%s\n", text.c_str());
        std::fflush(stderr);
      }
      openFailure = text;
    }
    return false;
  }

  bool offerOnce(const PresentBoard& board, const std::string& choice, bool* held) {
    *held = false;
    libusb_device* device = board.device;
    // A board named by its path is found without opening the others.
    if (namesAPortPath(choice) && choice != board.path) return false;
    libusb_device_handle* handle = nullptr;
    const int opened = libusb_open(device, &handle);
    if (opened != LIBUSB_SUCCESS) {
      if (BoardNamed(choice, board.path, {}) || !namesAPortPath(choice)) unopened(device, opened);
      return false;
    }
    const std::string serial = serialOf(device, handle);
    if (!BoardNamed(choice, board.path, serial)) {
      libusb_close(handle);
      return false;
    }
    {
      std::lock_guard lock(mutex);
      openFailure.clear();
    }
    auto open = std::make_shared<OpenDevice>();
    open->device = libusb_ref_device(device);
    open->handle = handle;
    open->path = board.path;
    open->serial = serial;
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
    if (accepted) {
      std::lock_guard lock(mutex);
      if (devices.count(id) != 0) taken = id;
      return true;
    }
    *held = open->heldElsewhere.load();
    close(id);
    return false;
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
      for (auto it = present.begin(); it != present.end(); ++it) {
        if (it->device != device) continue;
        libusb_unref_device(it->device);
        present.erase(it);
        break;
      }
      for (const auto& [known, open] : devices)
        if (open->device == device) id = known;
      if (id != 0 && id == taken) taken = 0;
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
      if (taken == id) taken = 0;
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
    impl_->boardChoice = match.board;
    impl_->enumerated = false;
    impl_->taken = 0;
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
  // The boards found by the registration are all queued now: offer them.
  impl_->work.push_back({LIBUSB_HOTPLUG_EVENT_DEVICE_ARRIVED, nullptr});
  ++impl_->workQueued;
  lock.unlock();
  libusb_interrupt_event_handler(ctx);
  lock.lock();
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
  if (r == LIBUSB_ERROR_BUSY) {
    open->heldElsewhere = true;  // another program has it
    return usbstatus::Busy;
  }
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
  if (r == LIBUSB_ERROR_NO_DEVICE && open->device) impl_->deviceGone(open->device);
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
  for (auto& item : unhandled)
    if (item.device) libusb_unref_device(item.device);
  std::vector<PresentBoard> present;
  {
    std::lock_guard lock(impl_->mutex);
    present.swap(impl_->present);
    impl_->taken = 0;
    impl_->enumerated = false;
  }
  for (auto& board : present) libusb_unref_device(board.device);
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

std::string LibusbLibrary::boardPath(UsbHandle device) const {
  auto open = impl_->find(device);
  return open ? open->path : std::string();
}

std::string LibusbLibrary::boardSerial(UsbHandle device) const {
  auto open = impl_->find(device);
  return open ? open->serial : std::string();
}

void LibusbLibrary::offerBoardsAgain() {
  libusb_context* ctx = nullptr;
  {
    std::lock_guard lock(impl_->mutex);
    if (!impl_->ctx || !impl_->enumerated || impl_->taken != 0 || impl_->stopping.load()) return;
    // The same step as the end of the enumeration: the free boards offered in order.
    impl_->work.push_back({LIBUSB_HOTPLUG_EVENT_DEVICE_ARRIVED, nullptr});
    ++impl_->workQueued;
    ctx = impl_->ctx;
  }
  libusb_interrupt_event_handler(ctx);
}

int LibusbLibrary::boardsPresent() const {
  std::lock_guard lock(impl_->mutex);
  return static_cast<int>(impl_->present.size());
}

std::uint32_t LibusbLibrary::ListBoards(const UsbMatch& match, std::vector<UsbBoardListing>* boards) {
  if (boards) boards->clear();
  libusb_context* ctx = nullptr;
  if (libusb_init(&ctx) != LIBUSB_SUCCESS) return usbstatus::Failed;
  libusb_device** list = nullptr;
  const ssize_t count = libusb_get_device_list(ctx, &list);
  if (count < 0) {
    libusb_exit(ctx);
    return usbstatus::Failed;
  }
  std::vector<UsbBoardListing> found;
  for (ssize_t i = 0; i < count; ++i) {
    libusb_device* device = list[i];
    libusb_device_descriptor d{};
    if (libusb_get_device_descriptor(device, &d) != LIBUSB_SUCCESS) continue;
    if (d.idVendor != match.vendorId || d.idProduct != match.productId) continue;
    UsbBoardListing board;
    board.path = portPathOf(device);
    board.bus = libusb_get_bus_number(device);
    board.address = libusb_get_device_address(device);
    libusb_device_handle* handle = nullptr;
    const int opened = libusb_open(device, &handle);
    if (opened != LIBUSB_SUCCESS) {
      board.problem = std::string("cannot be opened: ") + libusb_strerror(opened);
    } else {
      board.serial = serialOf(device, handle);
      switch (interfaceHolder(device)) {
        case Holder::None: break;
        case Holder::Program: board.held = true; break;
        case Holder::KernelDriver: board.problem = "a kernel driver has it"; break;
        case Holder::Unknown:
          // Only where the node cannot be asked: a trial claim, given back at once. A
          // kernel driver is left where it is.
          if (libusb_kernel_driver_active(handle, 0) == 1) {
            board.problem = "a kernel driver has it";
          } else {
            const int claimed = libusb_claim_interface(handle, 0);
            if (claimed == LIBUSB_ERROR_BUSY) board.held = true;
            else if (claimed == LIBUSB_SUCCESS) libusb_release_interface(handle, 0);
          }
          break;
      }
      libusb_close(handle);
    }
    found.push_back(std::move(board));
  }
  libusb_free_device_list(list, 1);
  libusb_exit(ctx);
  std::sort(found.begin(), found.end(),
            [](const UsbBoardListing& a, const UsbBoardListing& b) { return PortPathBefore(a.path, b.path); });
  if (boards) *boards = std::move(found);
  return usbstatus::Success;
}

}  // namespace corvane
