#include "libusb/EmulatedBoard.h"

#include <linux/ioctl.h>
#include <linux/usbdevice_fs.h>
#include <umockdev.h>

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <map>
#include <mutex>
#include <set>
#include <stdexcept>

#include <sys/stat.h>

namespace corvane::test {

namespace {

// These are the transfer type numbers of an endpoint descriptor; descriptors() writes them out
// unchanged.
constexpr int kEndpointBulk = 2;
constexpr int kEndpointInterrupt = 3;

// The board's endpoints and their declared types: the GPIO pair is interrupt, the
// sensor pair bulk, so a host that picks the wrong transfer call is caught.
struct EndpointInfo {
  // The direction is part of the address: bit 0x80 set means IN, so 0x81 and 0x01 are two
  // endpoints.
  std::uint8_t address;
  int type;
};
constexpr EndpointInfo kEndpoints[] = {
    {0x01, kEndpointInterrupt}, {0x81, kEndpointInterrupt}, {0x02, kEndpointBulk}, {0x82, kEndpointBulk}};

// Compares the whole address including the direction bit. An unknown one gives nullptr, which
// callers answer with ENOENT.
const EndpointInfo* findEndpoint(unsigned ep) {
  for (const auto& e : kEndpoints)
    if (e.address == ep) return &e;
  return nullptr;
}

// Two lower-case digits a byte without separators, so {18, 1, 0} becomes "120100". The buffer has
// room for the two digits and the closing zero.
std::string hexBytes(const std::vector<std::uint8_t>& bytes) {
  std::string out;
  char two[3];
  for (auto b : bytes) {
    std::snprintf(two, sizeof two, "%02x", b);
    out += two;
  }
  return out;
}

// Device descriptor, then configuration 1 with interface 0 / alternate setting 0 and
// the four endpoints, as the sysfs "descriptors" attribute holds them.
std::vector<std::uint8_t> descriptors(std::uint16_t vendorId, std::uint16_t productId) {
  // USB descriptors hold 16-bit values low byte first: 0x1234 is written as 0x34, 0x12.
  const auto lo = [](unsigned v) { return static_cast<std::uint8_t>(v & 0xFF); };
  const auto hi = [](unsigned v) { return static_cast<std::uint8_t>((v >> 8) & 0xFF); };
  std::vector<std::uint8_t> d = {18,   1,    0x00, 0x02, 0x00,         0x00,          0x00,         64,
                                 lo(vendorId), hi(vendorId), lo(productId), hi(productId), 0x00, 0x01,
                                 0,    0,    0,    1};
  // The total length counts the configuration, the interface and the endpoint descriptors: 9 + 9 +
  // 7 * 4 = 46. It follows kEndpoints by itself, but the endpoint count 4 in the interface
  // descriptor below must be changed by hand.
  const unsigned total = 9 + 9 + 7 * static_cast<unsigned>(std::size(kEndpoints));
  const std::vector<std::uint8_t> config = {9, 2, lo(total), hi(total), 1, 1, 0, 0x80, 50,
                                            9, 4, 0,         0,         4, 0xFF, 0, 0, 0};
  d.insert(d.end(), config.begin(), config.end());
  for (const auto& e : kEndpoints) {
    const std::uint8_t interval = e.type == kEndpointInterrupt ? 1 : 0;
    const std::vector<std::uint8_t> ep = {7, 5, e.address, static_cast<std::uint8_t>(e.type), 64, 0, interval};
    d.insert(d.end(), ep.begin(), ep.end());
  }
  return d;
}

// A hub as sysfs shows it: device class 9, one interface with its interrupt endpoint.
std::vector<std::uint8_t> hubDescriptors() {
  // The configuration's length byte 25 is 9 + 9 + 7 and has to change with the descriptors after
  // it.
  return {18, 1, 0x00, 0x02, 9, 0, 1, 64, 0x00, 0x00, 0x01, 0x00, 0x00, 0x01, 0, 0, 0, 1,
          9,  2, 25,   0,    1, 1, 0, 0xE0, 0,
          9,  4, 0,    0,    1, 9, 0, 0, 0,
          7,  5, 0x81, 3,    2, 0, 12};
}

// sysfs and udev record of a USB device at `sysPath` with address `address` on bus 1.
std::string deviceRecord(const std::string& sysPath, int address, std::uint16_t vendorId, std::uint16_t productId,
                         const std::vector<std::uint8_t>& descriptorBytes) {
  // Address 7 gives "001/007", and busDev + 4 is then "007". The three digits matter beyond the
  // name: ownAddresses reads the address back from the end of the node path.
  char busDev[16];
  std::snprintf(busDev, sizeof busDev, "001/%03d", address);
  std::string r;
  r += "P: " + sysPath + "\n";
  r += "N: bus/usb/" + std::string(busDev) + "\n";
  r += "E: SUBSYSTEM=usb\nE: DRIVER=usb\nE: DEVTYPE=usb_device\n";
  r += "E: BUSNUM=001\n";
  r += "E: DEVNUM=" + std::string(busDev + 4) + "\n";
  r += "E: DEVNAME=/dev/bus/usb/" + std::string(busDev) + "\n";
  char vid[8], pid[8];
  std::snprintf(vid, sizeof vid, "%04x", vendorId);
  std::snprintf(pid, sizeof pid, "%04x", productId);
  r += "E: PRODUCT=" + std::string(vid) + "/" + pid + "/1\n";
  // The doubled backslash puts a literal \n into the record, which umockdev turns into the line
  // end that sysfs attributes have; the second \n ends the record's own line.
  r += "A: idVendor=" + std::string(vid) + "\\n\n";
  r += "A: idProduct=" + std::string(pid) + "\\n\n";
  r += "A: bConfigurationValue=1\\n\n";
  r += "A: bNumConfigurations=1\\n\n";
  r += "A: busnum=1\\n\n";
  r += "A: devnum=" + std::to_string(address) + "\\n\n";
  r += "A: speed=12\\n\n";
  r += "H: descriptors=" + hexBytes(descriptorBytes) + "\n";
  return r;
}

// Turns a umockdev failure into an exception. The message is copied before the GError is freed.
void addRecord(UMockdevTestbed* testbed, const std::string& record) {
  GError* error = nullptr;
  if (!umockdev_testbed_add_from_string(testbed, record.c_str(), &error)) {
    std::string what = error ? error->message : "add failed";
    g_clear_error(&error);
    throw std::runtime_error("umockdev: " + what);
  }
}

// Copying an Urb does not add a reference, so it may sit in one queue at a time. The reference is
// dropped once, by reap or by releaseAll.
struct Urb {
  UMockdevIoctlData* data = nullptr;  // the client's struct usbdevfs_urb, one reference held
  std::uint8_t endpoint = 0;
  bool halted = false;
};

// Points into umockdev's local copy of the client's struct, not into the client's memory.
usbdevfs_urb* urbOf(const Urb& u) { return reinterpret_cast<usbdevfs_urb*>(u.data->data); }

}  // namespace

struct EmulatedBus::Impl {
  UMockdevTestbed* testbed = nullptr;
  std::mutex mutex;
  std::set<std::string> hubs;        // port paths of the hubs added
  // A board may hold several addresses at once: its present one and those of earlier plugs whose
  // nodes are still attached.
  std::map<int, const void*> taken;  // address -> holder (root hub and hubs: this)
};

// Address 1 is entered as taken by the bus itself, so a board giving back its initial devNum of 1
// changes nothing.
EmulatedBus::EmulatedBus() : impl_(std::make_unique<Impl>()) {
  impl_->testbed = umockdev_testbed_new();
  if (impl_->testbed == nullptr) throw std::runtime_error("umockdev testbed could not be created");
  impl_->taken[1] = this;
  addRecord(impl_->testbed, deviceRecord("/devices/usb1", 1, 0x0000, 0x0002, hubDescriptors()));
}

EmulatedBus::~EmulatedBus() { g_clear_object(&impl_->testbed); }

UMockdevTestbed* EmulatedBus::testbed() const { return impl_->testbed; }

// Gives the device path below /devices and publishes the hubs on the way that are not there yet.
// "1-4.2" becomes "/devices/usb1/1-4/1-4.2"; "1-1" needs no hub and becomes "/devices/usb1/1-1".
std::string EmulatedBus::devicePath(const std::string& portPath) {
  // "1-4.2": the hub "1-4" sits on port 4 of the root hub, the board on its port 2.
  std::string path = "/devices/usb1";
  std::size_t at = portPath.find('-');
  if (at == std::string::npos) throw std::runtime_error("port path without a bus: " + portPath);
  // Stops at each dot, so parents come before children: "1-4.2.3" yields the hubs "1-4" and then
  // "1-4.2".
  for (std::size_t dot = portPath.find('.', at); dot != std::string::npos; dot = portPath.find('.', dot + 1)) {
    const std::string hub = portPath.substr(0, dot);
    path += "/" + hub;
    std::lock_guard lock(impl_->mutex);
    // Boards behind the same hub share it; the insert succeeds the first time only, so the hub
    // gets one record and one address.
    if (impl_->hubs.insert(hub).second) {
      int address = 2;
      while (impl_->taken.count(address) != 0) ++address;
      impl_->taken[address] = this;
      addRecord(impl_->testbed, deviceRecord(path, address, 0x0000, 0x0001, hubDescriptors()));
    }
  }
  return path + "/" + portPath;
}

// Hands out the next address after `last` that is free or already the holder's, going from 127
// back to 2. The 126 tries visit 2 to 127 once each; if none fits it throws. With last = 1 the
// search starts at 2, with last = 127 also at 2.
int EmulatedBus::takeAddress(const void* holder, int last, const std::vector<int>& own) {
  std::lock_guard lock(impl_->mutex);
  int address = last;
  for (int tries = 0; tries < 126; ++tries) {
    address = address >= 127 ? 2 : address + 1;
    auto it = impl_->taken.find(address);
    const bool mine = std::find(own.begin(), own.end(), address) != own.end();
    if (it == impl_->taken.end() || it->second == holder || mine) {
      impl_->taken[address] = holder;
      return address;
    }
  }
  throw std::runtime_error("emulated bus: no free address");
}

// Does nothing unless the caller holds the address, so giving one back twice, or after another
// board took it, is harmless.
void EmulatedBus::giveBackAddress(const void* holder, int address) {
  std::lock_guard lock(impl_->mutex);
  auto it = impl_->taken.find(address);
  if (it != impl_->taken.end() && it->second == holder) impl_->taken.erase(it);
}

struct EmulatedBoard::Impl {
  sim::BoardFirmware& firmware;
  std::uint16_t vendorId;
  std::uint16_t productId;
  // Set only for a board that made its own bus; `bus` is the pointer to use in both cases.
  std::unique_ptr<EmulatedBus> ownBus;
  EmulatedBus* bus = nullptr;
  std::string portPath;
  std::string sysPath;
  UMockdevTestbed* testbed = nullptr;
  UMockdevIoctlBase* handler = nullptr;

  mutable std::mutex mutex;
  bool plugged = false;
  std::vector<std::string> attachedNodes;  // stay answered after an unplug: the host still holds them
  // The first plug searches from the address after this one, which is 2.
  int devNum = 1;
  std::string devNode;
  bool refuseInterface = false;
  bool denyOpen = false;
  bool kernelDriverBound = false;
  // Either 0 or 1, and changed together with claimHolder.
  int claimed = 0;
  UMockdevIoctlClient* claimHolder = nullptr;  // the open node that holds interface 0
  int busyClaims = 0;
  int claimsGranted = 0;  // every claim answered with success
  // Plain pointers without a reference; onClientGone removes them through a weak reference.
  std::set<UMockdevIoctlClient*> liveClients;
  int resets = 0;
  int clearHalts = 0;
  int driverDetaches = 0;
  int holdReplies = 0;
  std::set<std::uint8_t> halted;
  std::vector<UrbRecord> seen;
  std::deque<Urb> waiting;   // IN URBs with no answer yet
  std::deque<Urb> reapable;  // done, cancelled or stalled; handed back by the next reap

  Impl(sim::BoardFirmware& f, std::uint16_t vid, std::uint16_t pid) : firmware(f), vendorId(vid), productId(pid) {}

  std::string record() const {
    return deviceRecord(sysPath, devNum, vendorId, productId, descriptors(vendorId, productId));
  }

  // Drops URBs the host will no longer reap.
  static void releaseAll(std::deque<Urb>& urbs) {
    for (auto& u : urbs) g_object_unref(u.data);
    urbs.clear();
  }

  // Answers waiting IN URBs for which the firmware now has a reply.
  void serveWaiting() {
    // Asks in the order the URBs were submitted. One without a reply stays in its place and does
    // not hold up later ones, which may be for the other IN endpoint.
    for (auto it = waiting.begin(); it != waiting.end();) {
      if (fillReply(*it)) {
        reapable.push_back(*it);
        it = waiting.erase(it);
      } else {
        ++it;
      }
    }
  }

  // Returns false and leaves the URB untouched when the firmware has nothing yet. The buffer
  // pointer already leads to a local copy because submit resolved it; the reported length is
  // capped at the buffer's size.
  bool fillReply(Urb& u) {
    usbdevfs_urb* urb = urbOf(u);
    const auto length = static_cast<std::size_t>(std::max(urb->buffer_length, 0));
    const auto n = firmware.replyRequested(u.endpoint, static_cast<std::uint8_t*>(urb->buffer), length);
    if (!n) return false;
    urb->actual_length = static_cast<int>(std::min(*n, length));
    urb->status = 0;
    return true;
  }

  // Answers a submit ioctl exactly once on every path. A rejected URB is neither recorded nor
  // shown to the firmware, and its reference is dropped here; an accepted one passes its reference
  // to a queue.
  void submit(UMockdevIoctlClient* client, UMockdevIoctlData* arg) {
    UMockdevIoctlData* urbData = umockdev_ioctl_data_resolve(arg, 0, sizeof(usbdevfs_urb), nullptr);
    if (urbData == nullptr) return umockdev_ioctl_client_complete(client, -1, EFAULT);
    auto* urb = reinterpret_cast<usbdevfs_urb*>(urbData->data);
    const EndpointInfo* ep = findEndpoint(urb->endpoint);
    int error = 0;
    // The first failing check decides the error, so an unplugged board answers ENODEV even for an
    // endpoint it does not have.
    if (!plugged) error = ENODEV;
    else if (ep == nullptr) error = ENOENT;
    else if (urb->type != USBDEVFS_URB_TYPE_BULK && urb->type != USBDEVFS_URB_TYPE_INTERRUPT) error = EINVAL;
    // Like the kernel: a bulk URB may go to an interrupt endpoint, not the reverse.
    else if (urb->type == USBDEVFS_URB_TYPE_INTERRUPT && ep->type != kEndpointInterrupt) error = EINVAL;
    else if (urb->buffer_length < 0) error = EINVAL;
    if (error != 0) {
      g_object_unref(urbData);
      return umockdev_ioctl_client_complete(client, -1, error);
    }
    UMockdevIoctlData* buffer = nullptr;
    if (urb->buffer_length > 0) {
      buffer = umockdev_ioctl_data_resolve(urbData, offsetof(usbdevfs_urb, buffer),
                                           static_cast<gsize>(urb->buffer_length), nullptr);
      if (buffer == nullptr) {
        g_object_unref(urbData);
        return umockdev_ioctl_client_complete(client, -1, EFAULT);
      }
    }
    // Recorded before the halt check, so URBs that stall show up in urbs() as well.
    seen.push_back({urb->endpoint, urb->type, urb->buffer_length});
    Urb u{urbData, urb->endpoint, halted.count(urb->endpoint) > 0};
    urb->actual_length = 0;
    urb->status = 0;
    // A halted endpoint comes before everything else: a command sent to it does not reach the
    // firmware.
    if (u.halted) {
      urb->status = -EPIPE;  // reported when the URB is reaped
      reapable.push_back(u);
    } else if ((urb->endpoint & 0x80) == 0) {
      // OUT data is taken whole and at once. The command may have produced replies, so the parked
      // IN URBs are tried again right after it.
      firmware.commandReceived(urb->endpoint, buffer ? buffer->data : nullptr,
                               static_cast<std::size_t>(urb->buffer_length));
      urb->actual_length = urb->buffer_length;
      reapable.push_back(u);
      serveWaiting();
    } else if (holdReplies > 0) {
      // Parked without asking the firmware, so the reply stays there until the next accepted OUT
      // command runs serveWaiting. With a count of 1 the first IN URB waits and the second is
      // handled as usual.
      --holdReplies;
      waiting.push_back(u);
    } else if (fillReply(u)) {
      reapable.push_back(u);
    } else {
      waiting.push_back(u);
    }
    if (buffer) g_object_unref(buffer);
    // The ioctl succeeds even for a stalled URB; the transfer's own result is in urb->status.
    umockdev_ioctl_client_complete(client, 0, 0);
  }

  void reap(UMockdevIoctlClient* client, UMockdevIoctlData* arg) {
    // ENODEV appears only once the queue is empty, so after an unplug the host first collects its
    // ended URBs.
    if (reapable.empty()) return umockdev_ioctl_client_complete(client, -1, plugged ? EAGAIN : ENODEV);
    UMockdevIoctlData* slot = umockdev_ioctl_data_resolve(arg, 0, sizeof(void*), nullptr);
    if (slot == nullptr) return umockdev_ioctl_client_complete(client, -1, EFAULT);
    Urb u = reapable.front();
    reapable.pop_front();
    // The host gets back the address of the URB it submitted, by which it recognises the transfer.
    umockdev_ioctl_data_set_ptr(slot, 0, u.data);
    g_object_unref(slot);
    g_object_unref(u.data);
    umockdev_ioctl_client_complete(client, 0, 0);
  }

  void discard(UMockdevIoctlClient* client, UMockdevIoctlData* arg) {
    // Here the ioctl argument is the URB's address itself, not a pointer to data to read, so it is
    // compared with the address the URB had in the client.
    gulong address = 0;
    std::memcpy(&address, arg->data, std::min<std::size_t>(sizeof address, static_cast<std::size_t>(arg->data_len)));
    auto it = std::find_if(waiting.begin(), waiting.end(), [address](const Urb& u) { return u.data->client_addr == address; });
    // A URB that is already done is no longer in `waiting`: the cancel answers EINVAL and the
    // finished URB is still reaped with its real result.
    if (it == waiting.end()) return umockdev_ioctl_client_complete(client, -1, EINVAL);
    urbOf(*it)->status = -ENOENT;
    reapable.push_back(*it);
    waiting.erase(it);
    umockdev_ioctl_client_complete(client, 0, 0);
  }

  // Resolves the argument as a struct of type T; nullptr when the client's memory is not readable.
  template <typename T>
  static T* argument(UMockdevIoctlData* arg, UMockdevIoctlData** holder) {
    *holder = umockdev_ioctl_data_resolve(arg, 0, sizeof(T), nullptr);
    // The reference stays in *holder, which must outlive the use of the returned pointer; handle
    // drops it after its switch.
    return *holder ? reinterpret_cast<T*>((*holder)->data) : nullptr;
  }

  // Claims belong to an open node, as in the kernel: another node's claim answers EBUSY.
  int claim(UMockdevIoctlClient* client, unsigned interfaceNum) {
    // The order sets which error wins: a wrong interface, then the forced refusal, then a bound
    // kernel driver, then another node. Only the last case counts as a busy claim.
    if (interfaceNum != 0) return ENOENT;
    if (refuseInterface) return EIO;
    if (kernelDriverBound) return EBUSY;
    if (claimHolder != nullptr && claimHolder != client) {
      ++busyClaims;
      return EBUSY;
    }
    // A repeated claim by the same node succeeds without counting, which keeps `claimed` at 1.
    if (claimHolder == client) return 0;
    claimHolder = client;
    ++claimed;
    ++claimsGranted;
    return 0;
  }

  int release(UMockdevIoctlClient* client) {
    // A node whose device has gone answers with ENODEV, as the kernel's does, also once
    // the board is back under another node.
    const gchar* node = umockdev_ioctl_client_get_devnode(client);
    if (!plugged || (node != nullptr && devNode != node)) return ENODEV;
    if (claimed == 0 || claimHolder != client) return EINVAL;
    claimHolder = nullptr;
    --claimed;
    return 0;
  }

  int detachDriver() {
    if (!kernelDriverBound) return ENODATA;
    kernelDriverBound = false;
    ++driverDetaches;
    return 0;
  }

  // Answers one ioctl under the board's lock. The URB requests complete the client themselves and
  // return; the other known ones leave their result in `error` and share the completion after the
  // switch.
  gboolean handle(UMockdevIoctlClient* client) {
    std::lock_guard lock(mutex);
    const gulong request = umockdev_ioctl_client_get_request(client);
    UMockdevIoctlData* arg = umockdev_ioctl_client_get_arg(client);
    UMockdevIoctlData* holder = nullptr;
    int error = 0;
    switch (request) {
      case USBDEVFS_SUBMITURB:
        submit(client, arg);
        return TRUE;
      case USBDEVFS_REAPURB:
      case USBDEVFS_REAPURBNDELAY:
        reap(client, arg);
        return TRUE;
      case USBDEVFS_DISCARDURB:
        discard(client, arg);
        return TRUE;
      case USBDEVFS_GET_CAPABILITIES:
        // Reaping after a disconnect is announced because unplug() leaves its ended URBs to be
        // reaped.
        if (auto* caps = argument<std::uint32_t>(arg, &holder))
          *caps = USBDEVFS_CAP_BULK_CONTINUATION | USBDEVFS_CAP_NO_PACKET_SIZE_LIM | USBDEVFS_CAP_REAP_AFTER_DISCONNECT |
                  USBDEVFS_CAP_ZERO_PACKET;
        else
          error = EFAULT;
        break;
      case USBDEVFS_CLAIMINTERFACE:
        if (auto* n = argument<unsigned>(arg, &holder)) error = claim(client, *n);
        else error = EFAULT;
        break;
      case USBDEVFS_DISCONNECT_CLAIM:
        // The claim libusb issues after a reset: detach whatever is bound, then claim.
        if (auto* dc = argument<usbdevfs_disconnect_claim>(arg, &holder)) {
          // The result is ignored on purpose: having no driver to detach is no reason to fail the
          // claim.
          if (dc->interface == 0) detachDriver();
          error = claim(client, dc->interface);
        } else {
          error = EFAULT;
        }
        break;
      case USBDEVFS_RELEASEINTERFACE:
        if (auto* n = argument<unsigned>(arg, &holder)) {
          if (*n != 0) error = ENOENT;
          else error = release(client);
        } else {
          error = EFAULT;
        }
        break;
      case USBDEVFS_SETINTERFACE:
        // Interface 0 with alternate setting 0 is the one the descriptors declare, so it is the
        // one accepted.
        if (auto* s = argument<usbdevfs_setinterface>(arg, &holder))
          error = s->interface != 0 ? ENOENT : (s->altsetting != 0 ? EINVAL : 0);
        else
          error = EFAULT;
        break;
      case USBDEVFS_CLEAR_HALT:
        if (auto* ep = argument<unsigned>(arg, &holder)) {
          if (findEndpoint(*ep) == nullptr) {
            error = ENOENT;
          } else {
            // Affects later URBs; one that stalled before is still reaped with EPIPE.
            halted.erase(static_cast<std::uint8_t>(*ep));
            ++clearHalts;
          }
        } else {
          error = EFAULT;
        }
        break;
      // Accepted without effect; a halt set by haltEndpoint stays.
      case USBDEVFS_RESETEP:
        break;
      case USBDEVFS_RESET:
        // The attempt is counted even when the board is gone. A reset ends halts but leaves claims
        // and queued URBs as they are.
        if (!plugged) error = ENODEV;
        ++resets;
        halted.clear();
        break;
      case USBDEVFS_CLAIM_PORT:
      case USBDEVFS_RELEASE_PORT:
        break;
      case USBDEVFS_GETDRIVER:
        if (auto* g = argument<usbdevfs_getdriver>(arg, &holder)) {
          // As the kernel: a program's claim binds the "usbfs" driver to the interface.
          if (g->interface != 0 || (!kernelDriverBound && claimHolder == nullptr)) error = ENODATA;
          else std::snprintf(g->driver, sizeof g->driver, "%s", kernelDriverBound ? "usbhid" : "usbfs");
        } else {
          error = EFAULT;
        }
        break;
      case USBDEVFS_IOCTL:
        if (auto* c = argument<usbdevfs_ioctl>(arg, &holder)) {
          // This request wraps another one: the inner code says whether to detach or to bind the
          // kernel driver.
          if (c->ifno != 0) error = ENOENT;
          else if (c->ioctl_code == static_cast<int>(USBDEVFS_DISCONNECT)) error = detachDriver();
          else if (c->ioctl_code == static_cast<int>(USBDEVFS_CONNECT)) kernelDriverBound = true;
          else error = ENOTTY;
        } else {
          error = EFAULT;
        }
        break;
      default:
        return FALSE;  // umockdev answers ENOTTY
    }
    // Still null for requests that read no argument and for unreadable client memory.
    if (holder) g_object_unref(holder);
    umockdev_ioctl_client_complete(client, error == 0 ? 0 : -1, error);
    return TRUE;
  }

  // `self` is the bare Impl pointer given at connect time, so the destructor has to disconnect the
  // handlers before Impl goes.
  static gboolean onIoctl(UMockdevIoctlBase*, UMockdevIoctlClient* client, gpointer self) {
    return static_cast<Impl*>(self)->handle(client);
  }
  // A client is an open file descriptor of the device node; umockdev lets the client
  // object go once the descriptor is closed.
  static void onConnected(UMockdevIoctlBase*, UMockdevIoctlClient* client, gpointer self) {
    auto* impl = static_cast<Impl*>(self);
    std::lock_guard lock(impl->mutex);
    impl->liveClients.insert(client);
    g_object_weak_ref(G_OBJECT(client), &Impl::onClientGone, self);
  }
  static void onClientGone(gpointer self, GObject* client) {
    auto* impl = static_cast<Impl*>(self);
    std::lock_guard lock(impl->mutex);
    auto* gone = reinterpret_cast<UMockdevIoctlClient*>(client);
    impl->liveClients.erase(gone);
    // A node closed gives its claim back.
    if (impl->claimHolder == gone) impl->release(gone);
  }

  // Reads the last three characters of a node path: "/dev/bus/usb/001/007" gives 7.
  std::vector<int> ownAddresses() const {
    std::vector<int> out;
    for (const auto& node : attachedNodes) out.push_back(std::atoi(node.c_str() + node.size() - 3));
    return out;
  }
};

// Makes a private bus with the board on port 1-1. Ownership passes to ownBus once the other
// constructor has stored the pointer.
EmulatedBoard::EmulatedBoard(sim::BoardFirmware& firmware, std::uint16_t vendorId, std::uint16_t productId)
    : EmulatedBoard(*new EmulatedBus, firmware, "1-1", vendorId, productId) {
  impl_->ownBus.reset(impl_->bus);
}

// Prepares the board but does not attach it: hubs on its path appear now, the board itself with
// plug().
EmulatedBoard::EmulatedBoard(EmulatedBus& bus, sim::BoardFirmware& firmware, std::string portPath,
                             std::uint16_t vendorId, std::uint16_t productId)
    : impl_(std::make_unique<Impl>(firmware, vendorId, productId)) {
  impl_->bus = &bus;
  impl_->portPath = std::move(portPath);
  impl_->sysPath = bus.devicePath(impl_->portPath);
  impl_->testbed = bus.testbed();
  impl_->handler = umockdev_ioctl_base_new();
  g_signal_connect_after(impl_->handler, "handle-ioctl", reinterpret_cast<GCallback>(&Impl::onIoctl), impl_.get());
  g_signal_connect(impl_->handler, "client-connected", reinterpret_cast<GCallback>(&Impl::onConnected), impl_.get());
}

// The order matters. Unplugging ends pending URBs and detaching stops new ioctls before the
// references are dropped; the weak references go next, so no client calls back into a freed Impl.
// A private bus goes last, because the testbed is used until then.
EmulatedBoard::~EmulatedBoard() {
  unplug();
  for (const auto& node : impl_->attachedNodes) umockdev_testbed_detach_ioctl(impl_->testbed, node.c_str(), nullptr);
  {
    std::lock_guard lock(impl_->mutex);
    Impl::releaseAll(impl_->waiting);
    Impl::releaseAll(impl_->reapable);
    for (auto* client : impl_->liveClients) g_object_weak_unref(G_OBJECT(client), &Impl::onClientGone, impl_.get());
    impl_->liveClients.clear();
  }
  g_signal_handlers_disconnect_by_data(impl_->handler, impl_.get());
  g_clear_object(&impl_->handler);
  for (int address : impl_->ownAddresses()) impl_->bus->giveBackAddress(this, address);
  // Covers a board plugged with opening denied, whose node is not in attachedNodes. Otherwise the
  // address is already back and this does nothing.
  impl_->bus->giveBackAddress(this, impl_->devNum);
  impl_->testbed = nullptr;
  impl_->ownBus.reset();
}

// Attaches the board under a new address; a plugged board is left alone. State is changed under
// the lock, but umockdev is called without it, because the ioctl and client callbacks take the
// same lock.
void EmulatedBoard::plug() {
  std::string node;
  std::string record;
  bool denyOpen = false;
  std::vector<std::string> stale;
  {
    std::lock_guard lock(impl_->mutex);
    if (impl_->plugged) return;
    // A bus hands its addresses out again: 2 to 127 (1 is the root hub's), never one
    // that another board on the bus still has.
    const int last = impl_->devNum;
    // A replug moves on to another number, as on a real bus: a lone board on port 1-1 gets 2, then
    // 3.
    impl_->devNum = impl_->bus->takeAddress(this, last, impl_->ownAddresses());
    // The old address is freed at once unless its node is still attached; then it stays taken
    // until that node is dropped below.
    if (last != impl_->devNum) {
      const auto own = impl_->ownAddresses();
      if (std::find(own.begin(), own.end(), last) == own.end()) impl_->bus->giveBackAddress(this, last);
    }
    char path[32];
    std::snprintf(path, sizeof path, "/dev/bus/usb/001/%03d", impl_->devNum);
    impl_->devNode = path;
    impl_->plugged = true;
    impl_->claimed = 0;
    impl_->claimHolder = nullptr;
    impl_->halted.clear();
    node = impl_->devNode;
    record = impl_->record();
    // Copied here, so setDenyOpen has its effect at the next plug and not on a board already
    // attached.
    denyOpen = impl_->denyOpen;
    // Nodes of earlier plugs are kept while the host may still hold them, and no
    // longer: one answering socket per plug would run out after a few hundred.
    auto& nodes = impl_->attachedNodes;
    for (auto it = nodes.begin(); it != nodes.end();) {
      // A node of the same name must be detached before it can be attached again. With no open
      // client the older nodes go as well.
      if (*it == node || impl_->liveClients.empty()) {
        stale.push_back(*it);
        it = nodes.erase(it);
      } else {
        ++it;
      }
    }
  }
  for (const auto& old : stale) {
    umockdev_testbed_detach_ioctl(impl_->testbed, old.c_str(), nullptr);
    // The address of the present node was taken just now and must be kept, even if the same node
    // was also stale.
    if (old != node) impl_->bus->giveBackAddress(this, std::atoi(old.c_str() + old.size() - 3));
  }
  gchar* root = umockdev_testbed_get_root_dir(impl_->testbed);
  const std::string file = std::string(root) + node;
  g_free(root);
  ::chmod(file.c_str(), 0644);  // a node refused on an earlier plug of this number

  // The handler is in place before the device appears, so the host can open the node
  // as soon as it sees the "add" event; the record carries the binary descriptors.
  GError* error = nullptr;
  // With opening denied no handler is attached, and the node is not listed in attachedNodes.
  if (!denyOpen) {
    if (!umockdev_testbed_attach_ioctl(impl_->testbed, node.c_str(), impl_->handler, &error)) {
      std::string what = error ? error->message : "attach failed";
      g_clear_error(&error);
      throw std::runtime_error("umockdev: " + what);
    }
    std::lock_guard lock(impl_->mutex);
    impl_->attachedNodes.push_back(node);
  }
  addRecord(impl_->testbed, record);
  // A node nobody may open, as for a user the udev rule does not cover.
  if (denyOpen) ::chmod(file.c_str(), 0);
}

// Takes the board away; without a plugged board it does nothing. Nodes and the address stay
// reserved until a later plug or the destructor.
void EmulatedBoard::unplug() {
  {
    std::lock_guard lock(impl_->mutex);
    if (!impl_->plugged) return;
    // From here on submits answer ENODEV.
    impl_->plugged = false;
    // A vanished device ends what it still holds; the host reaps them with an error.
    for (auto& u : impl_->waiting) urbOf(u)->status = -ESHUTDOWN;
    // Appended behind URBs that finished earlier, so the host reaps those first with their real
    // results.
    for (auto& u : impl_->waiting) impl_->reapable.push_back(u);
    impl_->waiting.clear();
    impl_->claimed = 0;
    impl_->claimHolder = nullptr;
  }
  // The host learns of the removal from the uevent; the entry goes after it. The node
  // keeps answering (ENODEV, and the ended URBs), so a host that still holds it sees
  // the disconnect instead of a hang.
  const std::string sysPath = "/sys" + impl_->sysPath;
  umockdev_testbed_uevent(impl_->testbed, sysPath.c_str(), "remove");
  umockdev_testbed_remove_device(impl_->testbed, sysPath.c_str());
}

bool EmulatedBoard::plugged() const {
  std::lock_guard lock(impl_->mutex);
  return impl_->plugged;
}

// Later claims answer EIO; a claim already granted stays.
void EmulatedBoard::setRefuseInterface(bool refuse) {
  std::lock_guard lock(impl_->mutex);
  impl_->refuseInterface = refuse;
}

void EmulatedBoard::setDenyOpen(bool deny) {
  std::lock_guard lock(impl_->mutex);
  impl_->denyOpen = deny;
}

// While bound, claims answer EBUSY until the host detaches the driver. An existing claim is not
// taken away.
void EmulatedBoard::setKernelDriverBound(bool bound) {
  std::lock_guard lock(impl_->mutex);
  impl_->kernelDriverBound = bound;
}

// Lasts until the host clears the halt, resets the device or the board is plugged again. URBs
// already waiting are not stalled.
void EmulatedBoard::haltEndpoint(std::uint8_t endpoint) {
  std::lock_guard lock(impl_->mutex);
  impl_->halted.insert(endpoint);
}

// Replaces what is left of an earlier count instead of adding to it.
void EmulatedBoard::holdNextReplies(int count) {
  std::lock_guard lock(impl_->mutex);
  impl_->holdReplies = count;
}

// A copy of the accepted URBs since construction; replugging does not clear it.
std::vector<UrbRecord> EmulatedBoard::urbs() const {
  std::lock_guard lock(impl_->mutex);
  return impl_->seen;
}

// Counts open descriptors on nodes of earlier plugs too.
int EmulatedBoard::openClients() const {
  std::lock_guard lock(impl_->mutex);
  return static_cast<int>(impl_->liveClients.size());
}

int EmulatedBoard::claimedInterfaces() const {
  std::lock_guard lock(impl_->mutex);
  return impl_->claimed;
}

int EmulatedBoard::resets() const {
  std::lock_guard lock(impl_->mutex);
  return impl_->resets;
}

int EmulatedBoard::clearHalts() const {
  std::lock_guard lock(impl_->mutex);
  return impl_->clearHalts;
}

// Counts detaches by either route, the plain request and the combined detach and claim.
int EmulatedBoard::kernelDriverDetaches() const {
  std::lock_guard lock(impl_->mutex);
  return impl_->driverDetaches;
}

// Needs no lock, since the path is set in the constructor and not changed afterwards.
std::string EmulatedBoard::portPath() const { return impl_->portPath; }

int EmulatedBoard::claimsRefusedBusy() const {
  std::lock_guard lock(impl_->mutex);
  return impl_->busyClaims;
}

// A running total: unlike claimedInterfaces() it does not fall on a release or an unplug.
int EmulatedBoard::claimsGranted() const {
  std::lock_guard lock(impl_->mutex);
  return impl_->claimsGranted;
}

// Empty before the first plug; after an unplug it still names the last node.
std::string EmulatedBoard::devNode() const {
  std::lock_guard lock(impl_->mutex);
  return impl_->devNode;
}

}  // namespace corvane::test
