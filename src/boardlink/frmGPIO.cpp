/*
 * Writes the port B and port C shadow to the board's GPIO pipes, reads the ports back and records
 * the outcome as named box texts and lamp colours. Edits go to the shadow in Program first and
 * reach the board only with cmdGPIO_Write_Click. The constructor creates every key of the hashes
 * and then keeps pointers to some of the values, so later code may change values but must not add
 * or remove keys. EnsureGpioForm creates the form on first use and loads it from the shadow.
 */
#include "boardlink/frmGPIO.h"

#include <algorithm>
#include <array>

#include "boardlink/Link.h"
#include "core/TextRules.h"
#include "boardlink/Transfers.h"
#include "core/Program.h"

namespace corvane {

namespace {

// The control names, made once: interrupt sampling writes the port on every pass.
template <std::size_t N>
std::array<QString, N> namesOf(const char* array) {
  // The array lives in a static of each caller below, so the references pick returns stay valid
  // for the rest of the run.
  std::array<QString, N> out;
  for (std::size_t k = 0; k < N; ++k) out[k] = arrayName(QString::fromLatin1(array), static_cast<int>(k));
  return out;
}
template <std::size_t N>
const QString& pick(const std::array<QString, N>& names, int i) {
  // An index out of range gives the nearest name instead of reading past the array: with four
  // names, 9 gives the last and -1 the first.
  return names[static_cast<std::size_t>(std::clamp(i, 0, static_cast<int>(N) - 1))];
}
const QString& pcHex(int i) {
  static const auto names = namesOf<4>("txtPCHex");
  return pick(names, i);
}
const QString& pcHexData(int i) {
  static const auto names = namesOf<4>("txtPCHexData");
  return pick(names, i);
}
const QString& gpioLamp(int i) {
  // Six names are made so that the index equals the lamp's number; only 2 to 5 become lamps of
  // this form.
  static const auto names = namesOf<6>("shpGpioWr");
  return pick(names, i);
}
const QString& ledBox(int k) {
  static const auto names = namesOf<2>("ChKLedData");
  return pick(names, k);
}

}  // namespace

frmGPIO::frmGPIO(Program& program) : p_(program) {
  for (int i = 0; i < 4; ++i) {
    texts_.insert(pcHex(i), Box{});
    texts_.insert(pcHexData(i), Box{});
  }
  for (int i = 2; i <= 5; ++i) lamps_.insert(gpioLamp(i), 0);
  // The link's lamps, carried by every form that can be current; never shown here.
  for (const char* lamp : {"ShpAttach", "Shp_USB_Transfer", "Shp_USB_Info"}) lamps_.insert(QString::fromLatin1(lamp), 0);
  for (int k = 0; k < 2; ++k) checks_.insert(ledBox(k), false);
  // Taken only after all the inserts above, since an insert may rehash and move the entries. The
  // order is that of the reply bytes, so cmdGPIO_Write_Click can fill the boxes in one loop.
  readBack_[0] = &texts_[pcHexData(1)];
  readBack_[1] = &texts_[pcHexData(3)];
  readBack_[2] = &texts_[pcHex(1)];
  readBack_[3] = &texts_[pcHex(3)];
  for (int i = 0; i < 4; ++i) resultLamps_[i] = &lamps_[gpioLamp(i + 2)];
}

QString frmGPIO::caption() const { return QStringLiteral("GPIO Control"); }

// Boxes 0 and 2 of each group show what will be written, boxes 1 and 3 what was read back. The
// shadow holds port B enables, port C enables, port B data and port C data, in that order.
void frmGPIO::Form_Load() {
  // Both LED boxes are ticked by the form's design, while the port C data is still 0.
  checks_[ledBox(0)] = true;
  // Set directly and not through setLedBox, whose click handler would turn on bits 0 and 1 of the
  // port C data.
  checks_[ledBox(1)] = true;
  const auto& shadow = p_.gpio.GpioShadow;
  setText(pcHex(0), Hex2(shadow[0]));
  setText(pcHex(2), Hex2(shadow[1]));
  setText(pcHexData(0), Hex2(shadow[2]));
  setText(pcHexData(2), Hex2(shadow[3]));
}

// Box k stands for bit k of the port C data: with the data at 04, ticking box 1 gives 06 and
// clearing it gives 04 again. Nothing is sent to the board here.
void frmGPIO::ChKLedData_Click(int k) {
  if (k < 0 || k > 1) return;
  const auto bit = static_cast<std::uint8_t>(1u << k);
  auto& portC = p_.gpio.GpioShadow[3];
  if (isChecked(ledBox(k))) {
    portC = static_cast<std::uint8_t>(portC | bit);
  } else {
    portC = static_cast<std::uint8_t>(portC & ~bit);
  }
  setText(pcHexData(2), Hex2(portC));
}

void frmGPIO::setLedBox(int k, bool checked) {
  setChecked(ledBox(k), checked);
  ChKLedData_Click(k);
}

// Opens and closes the link around the exchange unless KeepLinkOpen is set; in that case the link
// must already be open.
void frmGPIO::cmdGPIO_Write_Click() {
  Program& p = p_;
  if (!p.link.KeepLinkOpen) UsbOpen(p);

  const auto& shadow = p.gpio.GpioShadow;
  p.tx.GpioPacketLength = 4;
  PrepareTransfer(p, kPipeGpioOut, 4);
  // The packet carries the data bytes before the enables, while the shadow keeps the enables
  // first, hence the order 2, 3, 0, 1.
  p.tx.TxBuf[0] = shadow[2];
  p.tx.TxBuf[1] = shadow[3];
  p.tx.TxBuf[2] = shadow[0];
  p.tx.TxBuf[3] = shadow[1];
  UsbWritePacket(p);

  // The reply stays in TxBuf: interrupt sampling reads the port B byte from it.
  PrepareTransfer(p, kPipeGpioIn, 25);
  UsbReadPacket(p);

  // Bytes that did not arrive come out as 0, so after a failed read the boxes show 00 and only the
  // red lamps tell it from a real zero.
  const std::uint8_t portBData = ReplyByte(p, 0);
  const std::uint8_t portCData = ReplyByte(p, 1);
  const std::uint8_t portBEnables = ReplyByte(p, 2);
  const std::uint8_t portCEnables = ReplyByte(p, 3);
  const std::uint8_t readBack[4] = {portBData, portCData, portBEnables, portCEnables};
  for (int i = 0; i < 4; ++i) *readBack_[i] = Box{QString(), readBack[i]};

  const Colours& c = p.colours;
  // Complete means all 25 bytes: a reply of 24 turns every lamp red although the four bytes
  // compared below did arrive.
  if (!ReplyComplete(p)) {
    for (int* lamp : resultLamps_) *lamp = c.ClrFail;
  } else {
    *resultLamps_[0] = portBEnables == shadow[0] ? c.ClrOk : c.ClrFail;
    *resultLamps_[1] = portCEnables == shadow[1] ? c.ClrOk : c.ClrFail;
    // A differing data byte shows green, not red: inputs may read back otherwise.
    *resultLamps_[2] = portBData == shadow[2] ? c.ClrOk : c.ClrAlt;
    *resultLamps_[3] = portCData == shadow[3] ? c.ClrOk : c.ClrAlt;
  }

  if (!p.link.KeepLinkOpen) UsbClose(p);
}

bool frmGPIO::hasControl(const QString& name) const {
  return texts_.contains(name) || lamps_.contains(name) || checks_.contains(name);
}
QString frmGPIO::text(const QString& name) const {
  const auto it = texts_.constFind(name);
  if (it == texts_.cend()) return {};
  // A byte of 0 or more takes precedence over the text; setText stores -1 to make its text count
  // again.
  return it->byte >= 0 ? Hex2(static_cast<std::uint8_t>(it->byte)) : it->text;
}
void frmGPIO::setText(const QString& name, const QString& text) {
  // An unknown name is ignored, not inserted: a new key could move the boxes readBack_ points to.
  // setLampColour keeps the same rule for resultLamps_.
  if (const auto it = texts_.find(name); it != texts_.end()) *it = Box{text, -1};
}

int frmGPIO::lampColour(const QString& name) const { return lamps_.value(name); }
void frmGPIO::setLampColour(const QString& name, int index) {
  if (const auto it = lamps_.find(name); it != lamps_.end()) *it = index;
}
QColor frmGPIO::backColour(const QString&) const { return {}; }
void frmGPIO::setBackColour(const QString&, const QColor&) {}
QColor frmGPIO::foreColour(const QString&) const { return {}; }
void frmGPIO::setForeColour(const QString&, const QColor&) {}
bool frmGPIO::isVisible(const QString&) const { return false; }
void frmGPIO::setVisible(const QString&, bool) {}
bool frmGPIO::isChecked(const QString& name) const { return checks_.value(name); }
// Changes the box only. The shadow follows when ChKLedData_Click runs, as setLedBox arranges.
void frmGPIO::setChecked(const QString& name, bool checked) {
  if (checks_.contains(name)) checks_[name] = checked;
}

// Form_Load runs only on creation, so later calls return the form as it stands, without copying
// the shadow into its boxes again.
frmGPIO& EnsureGpioForm(Program& p) {
  if (!p.GpioForm) {
    p.GpioForm = std::make_unique<frmGPIO>(p);
    static_cast<frmGPIO&>(*p.GpioForm).Form_Load();
  }
  // Only this function fills the holder, always with a frmGPIO.
  return static_cast<frmGPIO&>(*p.GpioForm);
}

// `address` is the write form of an I2C address, with the low bit clear, so adding 1 sets the read
// bit: 0x40 for writes gives 0x41 for reads. The link is not opened here, only marked to stay
// open.
void KeepLinkForChip(Program& p, std::uint8_t address) {
  p.link.KeepLinkOpen = true;
  EnsureGpioForm(p);
  p.tx.I2cAddrWrite = address;
  p.tx.I2cAddrRead = static_cast<std::uint8_t>(address + 1);
}

}  // namespace corvane
