#pragma once
// "GPIO Control": holder of the port shadow's write-and-read-back operation and of
// its read-back display. Nothing ever shows it, so it is a non-visual form whose
// controls are named values (txtPCHex_0..3, txtPCHexData_0..3, shpGpioWr_2..5,
// ChKLedData_0..1).
#include <QHash>
#include <QString>
#include <cstdint>

#include "core/ControlSurface.h"

namespace corvane {

struct Program;

class frmGPIO : public ControlSurface {
 public:
  explicit frmGPIO(Program& program);
  // It keeps pointers into its own boxes.
  frmGPIO(const frmGPIO&) = delete;
  frmGPIO& operator=(const frmGPIO&) = delete;

  QString caption() const;

  void Form_Load();
  void cmdGPIO_Write_Click();
  void ChKLedData_Click(int k);
  // Sets a LED box the way a user's click would: the box changes, then its handler runs.
  void setLedBox(int k, bool checked);

  // ControlSurface
  bool hasControl(const QString& name) const override;
  QString text(const QString& name) const override;
  void setText(const QString& name, const QString& text) override;
  int lampColour(const QString& name) const override;
  void setLampColour(const QString& name, int paletteIndex) override;
  QColor backColour(const QString& name) const override;
  void setBackColour(const QString& name, const QColor& colour) override;
  QColor foreColour(const QString& name) const override;
  void setForeColour(const QString& name, const QColor& colour) override;
  bool isVisible(const QString& name) const override;
  void setVisible(const QString& name, bool visible) override;
  bool isChecked(const QString& name) const override;
  void setChecked(const QString& name, bool checked) override;

 private:
  Program& p_;
  // A box's text, or the byte it shows in hexadecimal, made into text only when read:
  // nothing shows this form, and interrupt sampling rewrites four boxes on every pass.
  struct Box {
    QString text;
    int byte = -1;
  };
  QHash<QString, Box> texts_;  // its keys are all made with the form and never change
  // The four read-back boxes (port B data, port C data, port B enables, port C enables),
  // found once: the hash keeps its entries in place while no key is added or removed.
  Box* readBack_[4] = {};
  QHash<QString, int> lamps_;  // keys made with the form, as the boxes'
  // The read-back lamps (port B enables, port C enables, port B data, port C data),
  // found once in the same way.
  int* resultLamps_[4] = {};
  QHash<QString, bool> checks_;
};

// Loads the GPIO form (not shown) if it is not loaded yet.
frmGPIO& EnsureGpioForm(Program& p);

// The link as a chip-type choice leaves it: kept open between accesses, the GPIO form
// loaded, the chip addressed at `address` for writes and the next address for reads.
void KeepLinkForChip(Program& p, std::uint8_t address);

}  // namespace corvane
