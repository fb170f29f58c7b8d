// The source tree's layering and naming rules, over the tree itself and over copies of
// it with one break planted in each.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <string>

#include "rules/SourceRules.h"

namespace corvane::rules {
namespace {

namespace fs = std::filesystem;

const fs::path kSource = fs::path(CORVANE_SOURCE_DIR) / "src";
const fs::path kWidgetHeaders = CORVANE_QT_WIDGETS_HEADERS;

std::string Joined(const std::vector<std::string>& lines) {
  std::string out;
  for (const std::string& l : lines) out += l + "\n";
  return out;
}

TEST(SourceRules, TheTreeKeepsTheLayeringAndTheWidgetFreeLayersNameNoControl) {
  // Without Qt's widget headers the widget rule would pass anything.
  ASSERT_TRUE(fs::exists(kWidgetHeaders / "QWidget")) << kWidgetHeaders;
  std::vector<std::string> notNeeded;
  const auto faults = CheckSourceTree(kSource, kWidgetHeaders, &notNeeded);
  EXPECT_TRUE(faults.empty()) << Joined(faults);
  // An exception that is no longer needed is said, so its entry can go.
  if (!notNeeded.empty()) std::cout << "exceptions no longer needed:\n" << Joined(notNeeded);
}

// A copy of the source tree in a temporary folder, removed with it.
class PlantedTree {
 public:
  PlantedTree() {
    std::random_device random;
    root_ = fs::temp_directory_path() / ("corvane-rules-" + std::to_string(random()));
    fs::create_directories(root_);
    fs::copy(kSource, root_ / "src", fs::copy_options::recursive);
  }
  ~PlantedTree() {
    std::error_code ignored;
    fs::remove_all(root_, ignored);
  }
  PlantedTree(const PlantedTree&) = delete;
  PlantedTree& operator=(const PlantedTree&) = delete;

  void append(const std::string& file, const std::string& text) {
    const fs::path path = root_ / "src" / file;
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::app) << "\n" << text << "\n";
  }
  std::vector<std::string> faults() const { return CheckSourceTree(root_ / "src", kWidgetHeaders); }

 private:
  fs::path root_;
};

TEST(SourceRules, EachPlantedBreakIsTheOneFaultFound) {
  struct Case {
    const char* name;
    const char* file;
    const char* text;
    const char* fault;  // a part of the one line that must say it
  } cases[] = {
      {"upward include", "measure/RunningStatistics.cpp", "#include \"panel/frmLXQ6540.h\"",
       "measure/ (layer 3) may include only from lower layers, not panel/ (layer 7)"},
      {"include of a peer", "sim/SimScene.cpp", "#include \"boardlink/Link.h\"",
       "sim/ (layer 2) may include only from lower layers, not boardlink/ (layer 2)"},
      {"the chip's map reaching up", "chip/RegisterMap.h", "#include \"core/Clock.h\"", "not core/ (layer 1)"},
      {"control name in measure", "measure/RunningStatistics.cpp", "const char* const kBox = \"txtInterval\";",
       "names the control \"txtInterval\" in the widget-free measure/"},
      {"control-array member in sim", "sim/SimScene.cpp", "const char* const kBox = \"txtRegHex_4\";",
       "names the control \"txtRegHex_4\" in the widget-free sim/"},
      {"control named by its prefix alone", "core/Clock.cpp", "const char* const kBox = \"lblSomethingNew\";",
       "names the control \"lblSomethingNew\""},
      {"a new name in a file with known ones", "measure/Collection.cpp", "const char* const kBox = \"txtRegHex\";",
       "names the control \"txtRegHex\" in the widget-free measure/"},
      {"widget header by its module", "measure/RunningStatistics.cpp", "#include <QtWidgets/QWidget>",
       "includes the widget header <QtWidgets/QWidget> in the widget-free measure/"},
      {"widget header by its class", "boardlink/UsbTrace.cpp", "#include <QLabel>",
       "includes the widget header <QLabel> in the widget-free boardlink/"},
      {"control surface in measure", "measure/RunningStatistics.cpp", "#include \"core/ControlSurface.h\"",
       "includes ControlSurface.h in the widget-free measure/"},
      {"a folder outside the order", "extra/Extra.h", "#pragma once", "folder extra has no place in the layer order"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PlantedTree tree;
    tree.append(c.file, c.text);
    const auto faults = tree.faults();
    ASSERT_EQ(faults.size(), 1u) << Joined(faults);
    EXPECT_NE(faults[0].find(c.fault), std::string::npos) << faults[0];
    EXPECT_NE(faults[0].find(c.file), std::string::npos) << faults[0];
  }
}

TEST(SourceRules, WhatIsAllowedStaysAllowed) {
  PlantedTree tree;
  // A control named in a comment, a widget header in a form, a downward include, a
  // text that only looks like a name, and the forms' own names in their folders.
  tree.append("measure/RunningStatistics.cpp",
              "// \"txtInterval\" is read by the collection\n/* \"txtRegHex\" */\n#include \"chip/RegisterMap.h\"\n"
              "const char* const kWord = \"text\";\nconst char kQuote = '\"';\nconst char* const kAfter = \"ok\";");
  tree.append("panel/PanelRecord.cpp", "#include <QLabel>\nconst char* const kBox = \"txtInterval\";");
  tree.append("ui/Lamp.cpp", "#include \"core/Clock.h\"");
  const auto faults = tree.faults();
  EXPECT_TRUE(faults.empty()) << Joined(faults);
}

}  // namespace
}  // namespace corvane::rules
