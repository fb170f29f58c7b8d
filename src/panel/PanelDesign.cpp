// The panel's controls as designed: one table of kinds, names, parents, captions,
// design texts, tooltips and geometry in twips. Both layouts move and hide these.
#include <QAction>
#include <QFont>
#include <QFontMetrics>
#include <QLabel>
#include <QMenuBar>
#include <QScrollArea>
#include <algorithm>

#include "panel/frmLXQ6540.h"
#include "ui/ButtonActions.h"
#include "ui/CaptionFit.h"
#include "ui/FormDesign.h"
#include "ui/Lamp.h"
#include "ui/Readout.h"
#include "ui/ScreenFit.h"
#include "ui/SpokenNames.h"
#include "ui/TabOrder.h"

namespace corvane {

namespace {

using namespace form;
using Design = form::ControlDesign;

// Client area of the form in twips.
constexpr int kFormWidth = 15000;
// Pairs with kFormWidth as the extent every top-level row of kDesign has to stay inside. The
// lowest frames end at 7920 + 1935 = 9855 and the right column ends at 11880 + 3000 = 14880, which
// leaves 120 twips free on both sides. buildControls fixes the panel's size from these two
// numbers, and Qt clips a child at its parent's edge, so a control placed beyond them would be cut
// off even when the panel is scrolled.
constexpr int kFormHeight = 9975;

constexpr const char* kScaleTip =
    "Enter a number here followed by the \"Enter\" key to set the Max range toa specific number.";
// Both txtILow boxes carry this tooltip, the decimal one (index 0) and the hexadecimal one (index
// 1). As it speaks only of a decimal value, kDescriptions gives index 1 a description of its own;
// kHighTip and the txtIHigh boxes are arranged the same way. A change to the wording here should
// be checked against those descriptions.
constexpr const char* kLowTip =
    "Enter Decimal value 1-65535 for Interrupt Low Threshold, click write to update device.";
constexpr const char* kHighTip =
    "Enter Decimal value 1-65535 for Interrupt High Threshold, click write to update device.";
// Shared by the four OptGain options, so it describes the group and not one range.
constexpr const char* kGainTip = "Set the AD Sensitivity Gain  / Level.";

// Columns: left 60..4080 (operation, proximity options, interrupts, loop timing),
// middle 4200..11760 (graph, swatch, register table, recording), right 11880..14880
// (range, resolution, scheme, reading, statistics, collection, scale).
const Design kDesign[] = {
    // top strip
    {Kind::Label, "Label1", -1, nullptr, "I2C Addr", nullptr, 60, 90, 1140, 255, 0},
    {Kind::Text, "txtI2CADR", -1, nullptr, "88", nullptr, 1200, 60, 540, 285, 0},
    {Kind::Check, "ChKLed", -1, nullptr, "External LED", "Turns LED on Eval board on/off.", 1920, 60, 1560, 285, 0},
    {Kind::Frame, "frmMode", -1, nullptr, "", nullptr, 4200, 0, 2700, 420, 0},
    {Kind::Option, "OptMode", 2, "frmMode", "Test Comm", nullptr, 60, 105, 1320, 255, NotExclusive},
    {Kind::Label, "LblCommTest", -1, "frmMode", "Fail", nullptr, 1440, 105, 1140, 255, 0},
    {Kind::Label, "Label13", -1, nullptr, "USB COMM", nullptr, 7200, 90, 1020, 255, 0},
    {Kind::Lamp, "ShpAttach", -1, nullptr, nullptr, nullptr, 8280, 90, 480, 240, 0},
    {Kind::Lamp, "Shp_USB_Info", -1, nullptr, nullptr, nullptr, 8820, 90, 240, 240, Hidden},
    {Kind::Lamp, "Shp_USB_Transfer", -1, nullptr, nullptr, nullptr, 9120, 90, 240, 240, Hidden},
    {Kind::Frame, "Frame12", -1, nullptr, "", nullptr, 9600, 0, 1860, 420, Hidden},
    {Kind::Frame, "Frame4", -1, "Frame12", "", nullptr, 60, 60, 840, 300, 0},
    {Kind::Frame, "Frame5", -1, "Frame12", "", nullptr, 960, 60, 840, 300, 0},
    {Kind::Button, "Command4", -1, nullptr, "Exit", "Click here when you wish to exit the program.", 13920, 30, 960,
     360, 0},

    // operation
    {Kind::Frame, "frmMeasure", -1, nullptr, "Operation", nullptr, 60, 450, 4020, 3615, 0},
    {Kind::Option, "OptMeasure", 0, "frmMeasure", "Power Down", nullptr, 120, 360, 1500, 255, Checked},
    {Kind::Option, "OptMeasure", 5, "frmMeasure", "ALS Cont.", nullptr, 120, 680, 1500, 255, 0},
    {Kind::Option, "OptMeasure", 6, "frmMeasure", "IR Cont", nullptr, 120, 1000, 1500, 255, 0},
    {Kind::Option, "OptMeasure", 7, "frmMeasure", "Prox. Cont", nullptr, 120, 1320, 1500, 255, 0},
    {Kind::Option, "OptMeasure", 1, "frmMeasure", "ALS Once", nullptr, 120, 1640, 1500, 255, 0},
    {Kind::Option, "OptMeasure", 2, "frmMeasure", "IR Once", nullptr, 120, 1960, 1500, 255, 0},
    {Kind::Option, "OptMeasure", 3, "frmMeasure", "Prox. Once", nullptr, 120, 2280, 1500, 255, 0},
    {Kind::Option, "OptMeasure", 4, "frmMeasure", "Prox-IR External Calculated", nullptr, 1200, 1000, 2760, 255, 0},

    // IR drive
    {Kind::Frame, "frmProxControl", -1, nullptr, "Proximity Options", nullptr, 60, 4200, 4020, 1440, 0},
    {Kind::Frame, "Frame7", -1, "frmProxControl", "IR Modulation Frequency kHz", nullptr, 60, 240, 3900, 540, 0},
    {Kind::Option, "OptMFreq", 3, "Frame7", "327.7", nullptr, 120, 240, 960, 255, Checked},
    {Kind::Option, "OptMFreq", 0, "Frame7", "DC", nullptr, 1200, 240, 960, 255, 0},
    {Kind::Frame, "Frame6", -1, "frmProxControl", "IRDR Pin Source Current", nullptr, 60, 840, 3900, 540, 0},
    {Kind::Option, "OptPSrc", 0, "Frame6", "100mA", nullptr, 120, 240, 900, 255, 0},
    {Kind::Option, "OptPSrc", 1, "Frame6", "50mA", nullptr, 1080, 240, 840, 255, 0},
    {Kind::Option, "OptPSrc", 2, "Frame6", "25mA", nullptr, 1980, 240, 840, 255, 0},
    {Kind::Option, "OptPSrc", 3, "Frame6", "12.5mA", nullptr, 2880, 240, 960, 255, Checked},

    // interrupt thresholds and sampling
    {Kind::Frame, "fraINT", -1, nullptr, "Interrupt Persistance", nullptr, 60, 5640, 4020, 2250, 0},
    {Kind::Label, "Label15", -1, "fraINT", "Interrupt Limits Dec     Hex", nullptr, 600, 210, 2250, 210, 0},
    {Kind::Label, "lblIlimitsformat", 0, "fraINT", "Single Polarity", nullptr, 2880, 210, 1080, 210, 0},
    {Kind::Label, "Label38", 0, "fraINT", "Upper ", nullptr, 120, 450, 600, 255, 0},
    {Kind::Text, "txtIHigh", 0, "fraINT", "", kHighTip, 720, 420, 900, 285, 0},
    {Kind::Text, "txtIHigh", 1, "fraINT", "", kHighTip, 1680, 420, 780, 285, 0},
    {Kind::Label, "lblIlimitsformat", 1, "fraINT", "12 Bits", nullptr, 2880, 450, 1080, 255, 0},
    {Kind::Label, "Label38", 1, "fraINT", "Lower ", nullptr, 120, 750, 600, 255, 0},
    {Kind::Text, "txtILow", 0, "fraINT", "", kLowTip, 720, 720, 900, 285, 0},
    {Kind::Text, "txtILow", 1, "fraINT", "", kLowTip, 1680, 720, 780, 285, 0},
    {Kind::Label, "lblIlimitsformat", 2, "fraINT", "4095 Max", nullptr, 2880, 750, 1080, 255, 0},
    {Kind::Button, "cmdReadILimits", -1, "fraINT", "Read",
     "Click here to read Interrupt Threshold Registers in the device", 720, 1020, 900, 300, 0},
    {Kind::Button, "cmdWrtILimits", -1, "fraINT", "Write",
     "Click here to update Interrupt Threshold Registers in the device.", 1680, 1020, 900, 300, 0},
    {Kind::Label, "lblIlimitsformat", 3, "fraINT", "0 Min", nullptr, 2880, 1050, 1080, 255, 0},
    {Kind::Option, "optINTP", 0, "fraINT", "1", nullptr, 120, 1350, 480, 255, 0},
    {Kind::Option, "optINTP", 1, "fraINT", "4", nullptr, 600, 1350, 480, 255, 0},
    {Kind::Option, "optINTP", 2, "fraINT", "8", nullptr, 1080, 1350, 480, 255, 0},
    {Kind::Option, "optINTP", 3, "fraINT", "16", "Sets the Clock Cycle Integration Time", 1560, 1350, 540, 255, 0},
    {Kind::Check, "ChkSampleInt", -1, "fraINT", "Poll External Intr.",
     "Check to Poll External Interrupt Status during data collection.", 2160, 1350, 1800, 255, Checked},
    {Kind::Button, "cmdSampleIIIntr", -1, "fraINT", "Read / Clear I-Status",
     "Reads Register 0 and checks bit 2 for Interrupt Status. Click twice to verify Interrupt Clear", 120, 1620,
     2160, 285, 0},
    {Kind::Lamp, "ShpINt", -1, "fraINT", nullptr, nullptr, 2340, 1650, 240, 225, 0},
    {Kind::Label, "Label21", 2, "fraINT", "Status", nullptr, 2640, 1650, 540, 225, 0},
    {Kind::Circle, "ShpIndrd", 10, "fraINT", nullptr, nullptr, 3240, 1665, 195, 195, 0},
    {Kind::Label, "Label21", 3, "fraINT", "R0-B2", nullptr, 3480, 1650, 510, 225, 0},
    {Kind::Button, "cmdSampleInterrupt", -1, "fraINT", "Sample  Ext. Interrupt Pin",
     "Samples the external interrupt pin (7) .", 120, 1920, 2340, 285, 0},
    {Kind::Lamp, "ShpINTexternal", -1, "fraINT", nullptr, nullptr, 2520, 1950, 240, 225, 0},
    {Kind::Label, "Label21", 4, "fraINT", "Pin 7", nullptr, 2820, 1950, 420, 225, 0},
    {Kind::Circle, "ShpIndrd", 9, "fraINT", nullptr, nullptr, 3240, 1965, 195, 195, 0},

    // loop timing (full layout) and the light-level swatch beside it
    {Kind::Frame, "Frame3", -1, nullptr, "Measurement Loop Timing", nullptr, 60, 7920, 2400, 1935, 0},
    {Kind::Label, "Label9", -1, "Frame3", "Delay Command to Sample", nullptr, 90, 270, 2280, 255, 0},
    {Kind::Text, "txtSampling_Delay", -1, "Frame3", "100", nullptr, 120, 540, 840, 285, 0},
    {Kind::Label, "Label6", -1, "Frame3", "Measured Loop Time", nullptr, 120, 960, 2220, 255, 0},
    {Kind::Text, "txtTime1", -1, "Frame3", "", nullptr, 120, 1230, 840, 285, 0},
    {Kind::Picture, "Picture3", -1, nullptr, nullptr, nullptr, 2530, 7920, 1575, 1935, Black},

    // graph: the label area holds the white drawing area
    {Kind::Picture, "Picture2", -1, nullptr, nullptr, nullptr, 4200, 450, 7560, 5400, 0},
    {Kind::Picture, "Picture1", -1, "Picture2", nullptr, "Real Time Graph Display of Light Level.", 780, 300, 6060,
     4560, White},

    // register table (its rows follow the table below)
    {Kind::Frame, "Frame2", -1, nullptr, "Device Registers", nullptr, 4200, 5880, 6960, 2400, 0},
    {Kind::Label, "Label5", 0, "Frame2",
     "  R0        R1         R2        R3        R4        R5         R6         R7         R8", nullptr, 540, 210, 5400,
     210, 0},
    {Kind::Label, "Label5", 1, "Frame2",
     "Opr       Con      ADLSB  ADMSB   ILLSB   ILMSB   IHLSB    IHMSB     RSVD", nullptr, 540, 420, 5400, 210, 0},
    {Kind::Label, "Label22", 0, "Frame2", "Wr", nullptr, 120, 975, 360, 255, 0},
    {Kind::Label, "Label22", 4, "Frame2", "Rd", nullptr, 120, 1845, 360, 255, 0},
    {Kind::Button, "cmdReadAllRegs", -1, "Frame2", "Read All",
     "Read All Registers : Note does not update User Selections", 5940, 1830, 900, 315, 0},

    // single readings
    {Kind::Frame, "Frame11", -1, nullptr, "", nullptr, 4200, 8340, 4200, 660, 0},
    {Kind::Button, "cmdRead_ADC", -1, "Frame11", "Read ADC ", "Read AD Register  hex value.", 60, 180, 1020, 360, 0},
    {Kind::Button, "cmdProx_IR", -1, "Frame11", "Proximity-IR (External Calculation)",
     "Dual Mode Proximity Prox - IR (External Calculation)", 1140, 180, 3000, 360, 0},
    {Kind::Frame, "Frame9", -1, nullptr, "", nullptr, 4200, 9060, 4200, 795, Hidden},
    {Kind::Label, "Label8", -1, "Frame9", "Prox Hex  ", nullptr, 120, 120, 1020, 225, 0},
    {Kind::Text, "txtProx_IR", 0, "Frame9", "00", nullptr, 120, 390, 480, 285, 0},
    {Kind::Text, "txtProx_IR", 1, "Frame9", "00", nullptr, 660, 390, 480, 285, 0},
    {Kind::Label, "Label10", -1, "Frame9", "IR  Hex  ", nullptr, 1500, 120, 1020, 225, 0},
    {Kind::Text, "txtProx_IR", 2, "Frame9", "00", nullptr, 1500, 390, 480, 285, 0},
    {Kind::Text, "txtProx_IR", 3, "Frame9", "00", nullptr, 2040, 390, 480, 285, 0},

    // recording
    {Kind::Frame, "frmDataRecord", -1, nullptr, "Save Measurements to File", nullptr, 8460, 8340, 3300, 1515, 0},
    {Kind::Text, "txtFilePath", -1, "frmDataRecord", "", "Contains Path + File name where measurement data will be written.",
     60, 240, 3180, 285, 0},
    {Kind::Button, "cmdBrowse", -1, "frmDataRecord", "Browse",
     "Use this to select file where measurement data will be written.", 60, 600, 780, 330, 0},
    {Kind::Check, "chkAppend", -1, "frmDataRecord", "Append",
     "If check, data is appended to end of Measurement file, if uncheck file is overwritten with present data only.",
     900, 630, 1080, 255, 0},
    {Kind::Button, "cmdStartRec", 0, "frmDataRecord", "Write to Disk", "Click here to save measurement to disk file.",
     2040, 600, 1200, 330, 0},
    // The status line: two lines' room, so the longest status wraps onto the second.
    {Kind::Label, "Label18", -1, "frmDataRecord", "", nullptr, 60, 1020, 3180, 420, Wraps | TopAligned},

    // range, resolution, IR scheme; range "1000" is marked because the load writes range bits 0
    {Kind::Frame, "frGain", -1, nullptr, "AD Sensitivity - Range Select", nullptr, 11880, 450, 3000, 870, 0},
    {Kind::Option, "OptGain", 0, "frGain", "1000", kGainTip, 120, 270, 1260, 255, Checked},
    {Kind::Option, "OptGain", 1, "frGain", "4000", kGainTip, 1500, 270, 1260, 255, 0},
    {Kind::Option, "OptGain", 2, "frGain", "16000", kGainTip, 120, 540, 1260, 255, 0},
    {Kind::Option, "OptGain", 3, "frGain", "64000", kGainTip, 1500, 540, 1260, 255, 0},
    {Kind::Frame, "frItime", -1, nullptr, "AD Resolution / Integration Time", nullptr, 11880, 1380, 3000, 1260, 0},
    {Kind::Label, "Label3", -1, "frItime", "N-bit A/D Converter", nullptr, 120, 240, 2760, 225, 0},
    {Kind::Option, "OptITime", 0, "frItime", "16", nullptr, 120, 480, 600, 255, 0},
    {Kind::Option, "OptITime", 1, "frItime", "12", nullptr, 780, 480, 600, 255, Checked},
    {Kind::Option, "OptITime", 2, "frItime", "8 ", nullptr, 1440, 480, 600, 255, 0},
    {Kind::Option, "OptITime", 3, "frItime", "4", nullptr, 2100, 480, 600, 255, 0},
    {Kind::Label, "Label4", -1, "frItime", "Integration Time", nullptr, 120, 840, 1380, 255, 0},
    {Kind::Text, "txtInterval", -1, "frItime", "25", "Operator Selected time between Measurement Triggers.", 1560,
     810, 780, 285, 0},
    {Kind::Frame, "FraScheme", -1, nullptr, "Measurement Type", nullptr, 11880, 2700, 3000, 600, 0},
    {Kind::Option, "OptIRMode", 0, "FraScheme", "Scheme0", nullptr, 120, 270, 1320, 255, Checked},
    {Kind::Option, "OptIRMode", 1, "FraScheme", "Scheme1", nullptr, 1500, 270, 1320, 255, 0},

    // reading display
    {Kind::Label, "Label16", -1, nullptr, "ADC Reading", nullptr, 11940, 3390, 1260, 255, 0},
    {Kind::Text, "txtReading", -1, nullptr, "", nullptr, 13260, 3360, 1560, 285, 0},
    {Kind::Label, "Label36", -1, nullptr, "AD Count", nullptr, 11940, 3750, 1260, 255, 0},
    {Kind::Text, "txtADCRaw", -1, nullptr, "", nullptr, 13260, 3720, 1560, 285, 0},

    // statistics; the proximity-IR frames take their place while that operation runs
    {Kind::Frame, "FrmMeasureDetails", -1, nullptr, "", nullptr, 11880, 4080, 3000, 2220, 0},
    {Kind::Label, "Label2", 0, "FrmMeasureDetails", "AD Maximum:         Dec      Hex", nullptr, 120, 120, 2820, 225, 0},
    {Kind::Text, "txtADMax", 0, "FrmMeasureDetails", "", nullptr, 120, 360, 1320, 285, 0},
    {Kind::Text, "txtADMax", 1, "FrmMeasureDetails", "", nullptr, 1560, 360, 1320, 285, 0},
    {Kind::Label, "Label2", 1, "FrmMeasureDetails", "AD Minimum:         Dec      Hex", nullptr, 120, 690, 2820, 225, 0},
    {Kind::Text, "txtADMax", 2, "FrmMeasureDetails", "", nullptr, 120, 930, 1320, 285, 0},
    {Kind::Text, "txtADMax", 3, "FrmMeasureDetails", "", nullptr, 1560, 930, 1320, 285, 0},
    {Kind::Label, "Label2", 2, "FrmMeasureDetails", "Every 25 Rdgs:    Dec      Hex", nullptr, 120, 1260, 2820, 225, 0},
    {Kind::Text, "txtADMax", 4, "FrmMeasureDetails", "", nullptr, 120, 1500, 1320, 285, 0},
    {Kind::Text, "txtADMax", 5, "FrmMeasureDetails", "", nullptr, 1560, 1500, 1320, 285, 0},
    {Kind::Button, "cmdClearHist", -1, "FrmMeasureDetails", "Clear", nullptr, 120, 1860, 900, 300, 0},
    {Kind::Frame, "FrmProxExternal", -1, nullptr, "Prox External Options", nullptr, 11880, 4080, 3000, 1440, Hidden},
    {Kind::Option, "OptProxE", 0, "FrmProxExternal", "IR Before", nullptr, 120, 240, 1500, 255, Checked},
    {Kind::Label, "lblIR1", 0, "FrmProxExternal", "IR1", nullptr, 1740, 240, 1200, 255, 0},
    {Kind::Option, "OptProxE", 1, "FrmProxExternal", "IR After", nullptr, 120, 540, 1500, 255, 0},
    {Kind::Label, "lblIR1", 1, "FrmProxExternal", "IR2", nullptr, 1740, 540, 1200, 255, 0},
    {Kind::Option, "OptProxE", 2, "FrmProxExternal", "IR Both / Avg", nullptr, 120, 840, 1500, 255, 0},
    {Kind::Label, "lblIR1", 2, "FrmProxExternal", "IR_Both_Avg", nullptr, 1740, 840, 1200, 255, 0},
    {Kind::Label, "Label7", -1, "FrmProxExternal", "Delay MS", nullptr, 120, 1140, 1020, 255, 0},
    {Kind::Text, "txtPLoopDelay", -1, "FrmProxExternal", "50",
     "Delay in Milliseconds between measurement sequence execution", 1200, 1110, 780, 285, 0},
    {Kind::Frame, "Frame10", -1, nullptr, "Prox && IR Decimal", nullptr, 11880, 5580, 3000, 1380, 0},
    {Kind::Label, "Label14", -1, "Frame10", "Over Range   V", nullptr, 1980, 210, 960, 225, 0},
    {Kind::Label, "Label12", 0, "Frame10", "Prox", nullptr, 120, 480, 780, 255, 0},
    {Kind::Text, "txtProx_IR", 4, "Frame10", "", nullptr, 900, 450, 1020, 285, 0},
    {Kind::Lamp, "ShpOVRange", 0, "Frame10", nullptr, nullptr, 2340, 480, 240, 225, 0},
    {Kind::Label, "Label12", 1, "Frame10", "IR", nullptr, 120, 780, 780, 255, 0},
    {Kind::Text, "txtProx_IR", 5, "Frame10", "", nullptr, 900, 750, 1020, 285, 0},
    {Kind::Lamp, "ShpOVRange", 1, "Frame10", nullptr, nullptr, 2340, 780, 240, 225, 0},
    {Kind::Label, "Label12", 2, "Frame10", "Prox-IR", nullptr, 120, 1080, 780, 255, 0},
    {Kind::Text, "txtProx_IR", 6, "Frame10", "", nullptr, 900, 1050, 1020, 285, 0},
    {Kind::Lamp, "ShpOVRange", 2, "Frame10", nullptr, nullptr, 2340, 1080, 240, 225, 0},

    // collection
    {Kind::Button, "cmdCollectData", -1, nullptr, "Start",
     "Begins a continuous timer controller trigger, reading and display of the LXQ653x Ambient Light Reading.", 11940,
     7020, 1980, 420, 0},
    {Kind::Button, "cmdStopData", -1, nullptr, "Stop", nullptr, 14040, 7020, 780, 420, Hidden},
    {Kind::Label, "Label11", -1, nullptr, "Captured Readings", nullptr, 11940, 7560, 1560, 255, 0},
    {Kind::Label, "lblLoop_Count", -1, nullptr, "0", nullptr, 13560, 7560, 1260, 255, 0},

    // graph scale
    {Kind::Label, "Label17", -1, nullptr, "Scale Max", nullptr, 11940, 7980, 900, 255, 0},
    {Kind::Text, "txtScale", -1, nullptr, "25000", kScaleTip, 12900, 7950, 900, 285, 0},
    {Kind::Text, "txtScale2", -1, nullptr, "65535", nullptr, 13920, 7950, 900, 285, 0},
    {Kind::Label, "Label19", -1, nullptr, "Scale Min", nullptr, 11940, 8340, 900, 255, 0},
    {Kind::Text, "txtScaleMin", -1, nullptr, "-25000", nullptr, 12900, 8310, 900, 285, 0},
    {Kind::Text, "txtScaleMin2", -1, nullptr, "0", nullptr, 13920, 8310, 900, 285, 0},
    {Kind::Button, "cmdScale", -1, nullptr, "Manual Re-Scale",
     "Updates Graph Scaling based on value enter into the \"Scale Max\" entry box.", 11940, 8760, 2880, 345, 0},
    {Kind::Button, "cmdAutoScale", -1, nullptr, "Automatic Re-Scale",
     "If measurements are executing, click here for an automatic calculation of the Graph Scaling.", 11940, 9180,
     2880, 345, 0},
};

// What assistive technology reads out for the controls without a caption of their own
// (text boxes, lamps, untitled frames), in the panel's own words; captioned controls are
// read out by their caption.
constexpr SpokenName kSpokenNames[] = {
  {"txtI2CADR", "I2C Addr"}, {"ShpAttach", "Attach lamp"}, {"Shp_USB_Info", "USB Info lamp"},
  {"Shp_USB_Transfer", "USB Transfer lamp"}, {"frmMode", "Test Comm frame"}, {"Frame12", "Link frame"},
  {"Frame4", "Link frame 1"}, {"Frame5", "Link frame 2"}, {"txtIHigh_0", "Upper Dec"},
  {"txtIHigh_1", "Upper Hex"}, {"txtILow_0", "Lower Dec"}, {"txtILow_1", "Lower Hex"},
  {"ShpINt", "Status lamp"}, {"ShpIndrd_10", "R0-B2 lamp"}, {"ShpINTexternal", "Pin 7 lamp"},
  {"ShpIndrd_9", "Pin 7 sample lamp"}, {"txtSampling_Delay", "Delay Command to Sample"},
  {"txtTime1", "Measured Loop Time"}, {"Picture3", "Light level swatch"}, {"Picture2", "Graph"},
  {"Picture1", "Real Time Graph"}, {"Frame11", "Single readings frame"}, {"Frame9", "Prox and IR Hex frame"},
  {"txtProx_IR_0", "Prox Hex high"}, {"txtProx_IR_1", "Prox Hex low"}, {"txtProx_IR_2", "IR Hex high"},
  {"txtProx_IR_3", "IR Hex low"}, {"txtFilePath", "File path"}, {"txtInterval", "Integration Time"},
  {"txtReading", "ADC Reading"}, {"txtADCRaw", "AD Count"}, {"FrmMeasureDetails", "Statistics frame"},
  {"txtADMax_0", "AD Maximum Dec"}, {"txtADMax_1", "AD Maximum Hex"}, {"txtADMax_2", "AD Minimum Dec"},
  {"txtADMax_3", "AD Minimum Hex"}, {"txtADMax_4", "Every 25 Rdgs Dec"}, {"txtADMax_5", "Every 25 Rdgs Hex"},
  {"txtPLoopDelay", "Delay MS"}, {"txtProx_IR_4", "Prox Decimal"}, {"ShpOVRange_0", "Prox Over Range lamp"},
  {"txtProx_IR_5", "IR Decimal"}, {"ShpOVRange_1", "IR Over Range lamp"}, {"txtProx_IR_6", "Prox-IR Decimal"},
  {"ShpOVRange_2", "Prox-IR Over Range lamp"}, {"txtScale", "Scale Max"}, {"txtScale2", "Scale Max AD Count"},
  {"txtScaleMin", "Scale Min"}, {"txtScaleMin2", "Scale Min AD Count"},
  {"optINTP_0", "Persistence 1"}, {"optINTP_1", "Persistence 4"}, {"optINTP_2", "Persistence 8"},
  {"optINTP_3", "Persistence 16"}};

// What assistive technology reads out where a control's tooltip would mislead.
constexpr SpokenName kDescriptions[] = {
  {"optINTP_0", "Interrupt persistence: 1 out-of-window conversion"},
  {"optINTP_1", "Interrupt persistence: 4 consecutive out-of-window conversions"},
  {"optINTP_2", "Interrupt persistence: 8 consecutive out-of-window conversions"},
  {"optINTP_3", "Interrupt persistence: 16 consecutive out-of-window conversions"},
  {"txtIHigh_1", "Upper threshold, four hexadecimal digits"},
  {"txtILow_1", "Lower threshold, four hexadecimal digits"}};

// Register rows: the row's "Rn" followed by what the control is.
constexpr SpokenName kRowSpokenNames[] = {{"txtRegHex", "Wr value"}, {"cmdWrtReg", "Wr"}, {"ShpIndwr", "Wr lamp"},
                                          {"txtRegRd", "Rd value"}, {"cmdRDReg", "Rd"},  {"ShpIndrd", "Rd lamp"}};

// Register table rows, one column per register.
constexpr const char* kRowDesignHex[9] = {"80", "00", "00", "00", "00", "00", "FF", "FF", "00"};
// In twips, like the rest of the row geometry, and used twice: as the width of the boxes and
// buttons, and halved to centre them under their register's tag. The lamps of a row are 180 wide
// and sit at left + 150, because (480 - 180) / 2 = 150; if this width changes, that offset has to
// change with it or the lamps leave the middle of their column.
constexpr int kRowBoxWidth = 480;

// What each lamp's colours mean, beside the colour, for assistive technology. The row
// lamps alternate between light green and green at every access.
void describeLamps(QWidget* area) {
  // Everything in this function finds its lamps by object name, so it can only run after the table
  // controls and the register rows have been created.
  DescribeLinkLamps(area);
  // findChild searches the whole tree below the area, so lamps inside frames are found too. It
  // gives null when no Lamp has that name, and each use below tests for it: a renamed lamp is
  // passed over silently and simply ends up without meanings, so names here and in the design
  // tables must be changed together.
  const auto lamp = [area](const QString& name) { return area->findChild<Lamp*>(name); };
  // Only the nine register rows, 0 to 8. ShpIndrd continues with 9 and 10, but those two stand in
  // the interrupt frame and mean something else, so they are described separately below. Rows 2
  // and 3 have a write lamp as well; it is made with the Hidden flag, not left out.
  for (int i = 0; i < 9; ++i) {
    // Both greens map to the same word, so a second write that flips the shade is not read out as
    // a different state. Black is the state before the first access.
    if (Lamp* l = lamp(ControlName("ShpIndwr", i)))
      l->setMeanings({{palette::LightGreen, "written"}, {palette::Green, "written"}, {palette::Black, "not written yet"}});
    // The read lamp has one state more than the write lamp: light red, for a read that differs or
    // fails.
    if (Lamp* l = lamp(ControlName("ShpIndrd", i)))
      l->setMeanings({{palette::LightGreen, "read"},
                      {palette::Green, "read"},
                      {palette::LightRed, "read differs or failed"},
                      {palette::Black, "not read yet"}});
  }
  // Index 10 is the circle next to the "R0-B2" label. It tells only that the status was read;
  // whether the interrupt was set is told by ShpINt, described below.
  if (Lamp* l = lamp(ControlName("ShpIndrd", 10)))
    l->setMeanings({{palette::LightGreen, "status read"}, {palette::Green, "status read"}, {palette::Black, "status not read yet"}});
  // Index 9 is the circle in the "Pin 7" line. As with index 10, it confirms that a sample was
  // taken, while the level found is shown by ShpINTexternal.
  if (Lamp* l = lamp(ControlName("ShpIndrd", 9)))
    l->setMeanings({{palette::LightGreen, "pin sampled"}, {palette::Green, "pin sampled"}, {palette::Black, "pin not sampled yet"}});
  if (Lamp* l = lamp(QStringLiteral("ShpINt")))
    l->setMeanings({{palette::LightRed, "interrupt status set"}, {palette::Black, "interrupt status clear"}});
  // The pin is active low, so light red stands for the low level and black for the high one. Light
  // red therefore means a pending interrupt on this lamp and on ShpINt alike, although here it
  // goes with the lower voltage.
  if (Lamp* l = lamp(QStringLiteral("ShpINTexternal")))
    l->setMeanings({{palette::LightRed, "interrupt pin low, active"}, {palette::Black, "interrupt pin high"}});
  // Indices 0 and 1 are the Prox and IR rows of Frame10, the two measured values that can exceed
  // the range. The third lamp of the array follows other rules and is left out of this loop.
  for (int i = 0; i < 2; ++i)
    if (Lamp* l = lamp(ControlName("ShpOVRange", i)))
      l->setMeanings({{palette::LightGreen, "in range"}, {palette::LightRed, "over range"}, {palette::Black, "not measured yet"}});
  // Index 2 belongs to the calculated Prox-IR row, so its colour gives the sign of the difference:
  // Prox 120 and IR 100 give 20 and light green, Prox 100 and IR 120 give -20 and black. Black is
  // thus a result here, while on the two lamps above it means that nothing has been measured yet.
  if (Lamp* l = lamp(ControlName("ShpOVRange", 2)))
    l->setMeanings({{palette::LightGreen, "difference not negative"}, {palette::Black, "difference negative"}});
}

}  // namespace

// Builds the panel in an order the steps depend on. The font comes first, because the scale is
// derived from it; the scale precedes every conversion between twips and pixels; the table
// controls precede the register rows, which are placed from the measured header text. Names,
// descriptions, lamp meanings and readouts are attached by object name and so need all controls to
// exist, and fitting and tab order come last, when sizes and children are final.
void frmLXQ6540::buildControls() {
  UseClicksForButtonActions();
  setWindowTitle(QStringLiteral("LXQ6540_42_47_49"));
  // Parent, directly or through frames, of every control made below, which is why the later
  // lookups by name all start from it. The window is given as its parent, so Qt's object tree
  // deletes it and the code holds no owning pointer.
  auto* area = new QWidget(this);
  area->setObjectName(QStringLiteral("PanelArea"));
  // The geometry is laid out for a dialog font a point and a half below the desktop's
  // (10 pixels at the usual 9 points); a larger desktop font grows the captions.
  const QFont small = DesignFont(area->font());
  // Qt passes a widget's font on to its children, so setting it here reaches the controls without
  // a font of their own. The scale below is computed from the same font, which keeps captions and
  // the boxes around them growing together.
  area->setFont(small);
  // Kept in a member and used for every conversion from here on. It has to be set before the first
  // px() or twips() call and before any control is made, or the geometry would be computed with a
  // scale that does not belong to this font.
  scale_ = PanelScale(small);
  // A fixed size keeps the scroll area from squeezing the panel into a small window. The controls
  // have absolute positions and no layout that could rearrange them, so the choice is between
  // scrolling and cutting off.
  area->setFixedSize(scale_.px(kFormWidth), scale_.px(kFormHeight));
  // The panel scrolls where the screen is smaller than it (a large desktop font on a
  // small screen); where it fits, no scroll bar shows and it looks as designed.
  setCentralWidget(ScrollingArea(this, area, QStringLiteral("PanelScroll")));

  // Added to the menu bar itself and not to a menu, so it has no drop-down and triggers on the
  // click. The ampersand makes S its keyboard mnemonic.
  auto* script = menuBar()->addAction(QStringLiteral("&Script"));
  script->setObjectName(QStringLiteral("mnuScript"));

  // Positions in the table are relative to the named parent, and a parent's row stands above the
  // rows of its children; new rows should keep to that. The graph rows must agree with
  // StripChart.h: at 15 twips to the pixel, Picture1 at 780, 300 with 6060 x 4560 is the graph at
  // 52, 20 with 404 x 304 pixels, and Picture2 with 7560 x 5400 is the 504 x 360 label picture.
  MakeControls(kDesign, area, scale_, Units::Twips);

  // The frame and its two header labels are used below without a null test, so the rows "Frame2"
  // and "Label5" 0 and 1 have to stay in kDesign under these names.
  auto* frame2 = area->findChild<QWidget*>(QStringLiteral("Frame2"));
  auto* header = frame2->findChild<QLabel*>(arrayName(QStringLiteral("Label5"), 0));
  // Taken from the first header label and used for both, which holds as long as the two lines
  // share one font.
  const QFontMetrics metrics(header->font());
  // Widens a header line whose text does not fit, with 4 pixels to spare, and never narrows it.
  // With a design width of 360 pixels, a text of 400 gives 404, while a text of 300 leaves 360.
  // This matters because the columns are placed by the full length of the text: in a clipped label
  // the last columns would stand under tags that cannot be seen.
  for (QLabel* l : {header, frame2->findChild<QLabel*>(arrayName(QStringLiteral("Label5"), 1))})
    l->resize(std::max(l->width(), metrics.horizontalAdvance(l->text()) + 4), l->height());

  // Rightmost pixel reached by any control of the register rows, gathered while they are made; the
  // "Read All" button is placed from it afterwards.
  int right = 0;
  // One pass per register, matching the nine entries of kRowDesignHex and the nine tags in the
  // header text.
  for (int i = 0; i < 9; ++i) {
    // Each register's column sits under its "Rn" in the header line.
    const QString tag = QStringLiteral("R") + QString::number(i);
    // Takes the first match, which is unambiguous because the register numbers have a single
    // digit; a tag "R10" would also be found when looking for "R1". Each tag has to occur in the
    // header text: for -1, left() returns the whole string and the column would land behind the
    // end of the line.
    const int at = static_cast<int>(header->text().indexOf(tag));
    // Left edge of the label, plus the width of the text before the tag, plus half the tag. With
    // the label at 36, 10 pixels of text before the tag and a tag 14 wide, the centre is 36 + 10 +
    // 7 = 53. Measuring the text keeps the columns under their tags in a proportional font of
    // whatever size.
    const int centre = header->x() + metrics.horizontalAdvance(header->text().left(at)) + metrics.horizontalAdvance(tag) / 2;
    // The centre is in pixels but the row table below is in twips like kDesign, so the result is
    // converted back. Continuing the example at 15 twips to the pixel: the box is 480 / 15 = 32
    // pixels wide, its left edge is 53 - 16 = 37, and that is 555 twips.
    const int left = scale_.twips(centre - scale_.px(kRowBoxWidth) / 2);
    // Rows 2 and 3 hold the read-only data word: no write box, button or lamp shown.
    const unsigned writeFlags = (i == 2 || i == 3) ? Hidden : 0u;
    // The parent is left null in these rows because MakeControl is given the frame directly. The
    // heights are tied to the table above: the buttons at 975 and 1845 line up with the "Wr" and
    // "Rd" labels of kDesign, and the last lamp ends at 2160 + 180 = 2340, inside the frame's
    // 2400.
    const Design row[] = {
        {Kind::Text, "txtRegHex", i, nullptr, kRowDesignHex[i], nullptr, left, 660, kRowBoxWidth, 285, writeFlags},
        {Kind::Button, "cmdWrtReg", i, nullptr, "Wr", nullptr, left, 975, kRowBoxWidth, 285, writeFlags},
        {Kind::Circle, "ShpIndwr", i, nullptr, nullptr, nullptr, left + 150, 1290, 180, 180, writeFlags},
        {Kind::Text, "txtRegRd", i, nullptr, "XX", nullptr, left, 1530, kRowBoxWidth, 285, 0},
        {Kind::Button, "cmdRDReg", i, nullptr, "Rd", nullptr, left, 1845, kRowBoxWidth, 285, 0},
        {Kind::Circle, "ShpIndrd", i, nullptr, nullptr, nullptr, left + 150, 2160, 180, 180, 0},
    };
    // Creates the six controls of this register and keeps the furthest right edge. QRect::right()
    // is the last pixel inside the rectangle, so a control at x 400 with width 32 counts as 431.
    for (const Design& d : row) right = std::max(right, MakeControl(d, frame2, scale_, Units::Twips)->geometry().right());
  }
  // The columns follow the font, so the button's designed x of 5940 may overlap the last column or
  // stand far from it. It is therefore moved to follow the measured edge, and keeps its designed
  // row.
  if (QWidget* readAll = frame2->findChild<QWidget*>(QStringLiteral("cmdReadAllRegs"))) {
    readAll->move(right + 8, readAll->y());
    // The frame grows when the moved button needs the room and otherwise keeps its designed width.
    // If the columns end at 430, a button 60 wide starts at 438 and ends at 497, so a frame
    // designed 464 wide becomes 505.
    frame2->resize(std::max(frame2->width(), readAll->geometry().right() + 8), frame2->height());
  }
  // Puts the register in front of each name, since six controls repeat in nine columns and would
  // otherwise sound alike: txtRegRd of register 3 is read out as "R3 Rd value".
  for (int i = 0; i < 9; ++i)
    for (const SpokenName& n : kRowSpokenNames)
      if (QWidget* w = frame2->findChild<QWidget*>(ControlName(n.control, i)))
        w->setAccessibleName(QStringLiteral("R%1 ").arg(i) + QString::fromLatin1(n.name));
  // The keys are object names, with an underscore and the index for members of a control array,
  // such as txtADMax_3. A control renamed in kDesign needs its key changed here too.
  NameControls(area, kSpokenNames);
  DescribeControls(area, kDescriptions);
  // This label's own caption is the running count, "0" at first, which does not tell what is being
  // counted. It is therefore given the words of Label11 beside it and handled apart from the table
  // of fixed names.
  NameReadout(area->findChild<QWidget*>(QStringLiteral("lblLoop_Count")), QStringLiteral("Captured Readings"));
  describeLamps(area);
  // What a collection rewrites on every pass repaints itself alone.
  for (const QString& name : {QStringLiteral("txtReading"), QStringLiteral("txtADCRaw"), QStringLiteral("txtTime1"),
                              QStringLiteral("lblLoop_Count")})
    PrepareReadout(area->findChild<QWidget*>(name));
  // All six statistics boxes: maximum, minimum and the 25-reading value, each in decimal and
  // hexadecimal.
  for (int i = 0; i <= 5; ++i) PrepareReadout(area->findChild<QWidget*>(ControlName("txtADMax", i)));
  // The numbering of this array runs through two frames: 0 to 3 are the hexadecimal boxes in
  // Frame9, 4 to 6 the decimal ones in Frame10. One loop covers both.
  for (int i = 0; i <= 6; ++i) PrepareReadout(area->findChild<QWidget*>(ControlName("txtProx_IR", i)));
  // Comes after the header lines, "Read All" and the register frame have been widened or moved, so
  // that it works on their final geometry.
  FitForm(area);
  // Qt's default tab order follows creation, and the register boxes and buttons were made after
  // the whole table, so Tab would reach them only after everything else. The order is set here at
  // the end, when no further control is added.
  OrderTabsWithinFrames(area);
}

}  // namespace corvane
