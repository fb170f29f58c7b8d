#include "rules/SourceRules.h"

#include <algorithm>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>

namespace corvane::rules {

namespace fs = std::filesystem;

namespace {

// The layering as the code has it. chip/ depends on nothing; core/ holds the program's
// state and seams; the board link, the libusb backend and the simulated board use only
// those; the measurement and the script engine run on the link; cli/ (the headless
// front-ends, when they move there) runs on the engines alone; the widget layer and the
// forms sit on top, the panel and the shell highest, the application's wiring above all.
// Folders on one line are peers and do not include one another.
const std::vector<std::vector<std::string>> kLayers = {
    {"chip"},
    {"core"},
    {"boardlink", "boardlink/libusb", "sim"},
    {"measure", "script"},
    {"cli"},
    {"ui"},
    {"simwindow", "script/form", "viewer"},
    {"panel", "shell"},
    {"app"},
};

// The layers that see no widget: they name no Qt Widgets header, no control surface
// and no control.
const std::set<std::string> kWidgetFree = {"chip", "core", "boardlink", "boardlink/libusb", "sim",
                                           "measure", "script", "cli"};

// The folders whose design tables and object names say what the controls are called.
const std::set<std::string> kFormFolders = {"ui", "simwindow", "script/form", "viewer", "panel", "shell", "app"};

// The engines still reach their windows through the control surface. Each entry is to be
// removed when its engine gets a typed view of its window; any file not listed fails.
const std::set<std::string> kControlSurfaceExceptions = {
    "core/ControlSurface.cpp",  // the surface itself, until it moves up with the forms
    "core/NamedControls.h",     // the widget-free surface the script engine paints from a terminal
    "core/Program.cpp",
    "boardlink/Lamps.h",
    "boardlink/Link.cpp",
    "boardlink/Transfers.cpp",
    "boardlink/frmGPIO.h",      // the non-visual GPIO form is a surface of its own
    "measure/Collection.h",
    "measure/ReadingDisplay.h",
    "measure/SingleReadings.h",
    "script/ScriptCsv.cpp",
    "script/ScriptExecutor.cpp",
    "script/ScriptLoader.cpp",
};

// The control names the engines still use, by file. Each entry is to be removed when
// its engine gets a typed view of its window; a name not listed for its file fails.
const std::map<std::string, std::set<std::string>> kControlNameExceptions = {
    {"boardlink/Lamps.h", {"ShpAttach", "Shp_USB_Info", "Shp_USB_Init", "Shp_USB_Transfer"}},
    {"boardlink/Transfers.cpp", {"LblCommTest", "OptMode", "Picture3", "ShpIndrd", "ShpIndwr", "txtRegHex", "txtRegRd"}},
    {"boardlink/frmGPIO.cpp",
     {"ChKLedData", "ShpAttach", "Shp_USB_Info", "Shp_USB_Transfer", "shpGpioWr", "txtPCHex", "txtPCHexData"}},
    {"measure/Collection.cpp",
     {"ChkSampleInt", "Command4", "Frame11", "Label18", "Label6", "cmdCollectData", "cmdStopData", "lblIR1",
      "lblLoop_Count", "txtADCRaw", "txtADMax", "txtInterval", "txtProx_IR", "txtReading", "txtSampling_Delay",
      "txtScale", "txtScaleMin", "txtTime1"}},
    {"measure/ReadingDisplay.cpp", {"txtADCRaw", "txtReading"}},
    {"measure/SingleReadings.cpp",
     {"OptProxE", "ShpIndrd", "ShpOVRange", "lblIR1", "txtPLoopDelay", "txtProx_IR", "txtRegRd", "txtSampling_Delay"}},
    {"script/ScriptEngine.h",
     {"Label18", "chkAOF", "cmdAbort", "cmdExecAll", "cmdReload2", "cmdRunContinuous", "frmScriptExec", "frmScriptOps",
      "txtLoopCount", "txtRdFails", "txtRdPass", "txtRunning", "txtScriptLine1", "txtTotLines", "txttotReads"}},
};

// The forms' naming: a control's name starts with the prefix of its kind.
const std::regex kControlPrefix(
    "^(txt|lbl|Lbl|cmd|Command|chk|Chk|ChK|opt|Opt|shp|Shp|fra|Frame|frm|Frm|mnu|sld|pic|Picture|cbo|tmr|Label|"
    "vbalGrid)[A-Z0-9_].*");

struct Source {
  std::string folder;  // "measure", "boardlink/libusb", "script/form", ...
  std::string rel;     // path below src/, with forward slashes
  std::string text;
};

std::string FolderOf(const std::string& rel) {
  const auto slash = rel.find('/');
  if (slash == std::string::npos) return {};
  const std::string top = rel.substr(0, slash);
  const auto next = rel.find('/', slash + 1);
  if (next != std::string::npos) {
    const std::string two = rel.substr(0, next);
    if (two == "boardlink/libusb" || two == "script/form") return two;
  }
  return top;
}

int LayerOf(const std::string& folder) {
  for (std::size_t i = 0; i < kLayers.size(); ++i)
    if (std::find(kLayers[i].begin(), kLayers[i].end(), folder) != kLayers[i].end()) return static_cast<int>(i);
  return -1;
}

std::vector<Source> ReadTree(const fs::path& src) {
  std::vector<Source> out;
  for (const auto& entry : fs::recursive_directory_iterator(src)) {
    if (!entry.is_regular_file()) continue;
    const std::string name = entry.path().filename().string();
    const bool source = name.ends_with(".h") || name.ends_with(".cpp") || name.ends_with(".h.in");
    if (!source) continue;
    Source s;
    s.rel = fs::relative(entry.path(), src).generic_string();
    s.folder = FolderOf(s.rel);
    if (s.folder.empty()) continue;
    std::ifstream in(entry.path(), std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    s.text = text.str();
    out.push_back(std::move(s));
  }
  std::sort(out.begin(), out.end(), [](const Source& a, const Source& b) { return a.rel < b.rel; });
  return out;
}

struct Include {
  bool angled;
  std::string path;
  int line;
};

std::vector<Include> IncludesOf(const std::string& text) {
  static const std::regex directive(R"(^\s*#\s*include\s*([<"])([^>"]+)[>"])");
  std::vector<Include> out;
  std::istringstream lines(text);
  std::string line;
  int n = 0;
  while (std::getline(lines, line)) {
    ++n;
    std::smatch m;
    if (std::regex_search(line, m, directive)) out.push_back({m[1] == "<", m[2], n});
  }
  return out;
}

// The string literals of the code, outside comments and character literals, with their lines.
std::vector<std::pair<std::string, int>> LiteralsOf(const std::string& text) {
  std::vector<std::pair<std::string, int>> out;
  int line = 1;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '\n') {
      ++line;
    } else if (c == '/' && i + 1 < text.size() && text[i + 1] == '/') {
      while (i < text.size() && text[i] != '\n') ++i;
      ++line;
    } else if (c == '/' && i + 1 < text.size() && text[i + 1] == '*') {
      for (i += 2; i + 1 < text.size() && !(text[i] == '*' && text[i + 1] == '/'); ++i)
        if (text[i] == '\n') ++line;
      ++i;
    } else if (c == '"' || c == '\'') {
      std::string value;
      for (++i; i < text.size() && text[i] != c && text[i] != '\n'; ++i) {
        if (text[i] == '\\' && i + 1 < text.size()) value += text[i++];
        value += text[i];
      }
      if (i < text.size() && text[i] == '\n') ++line;
      if (c == '"') out.emplace_back(value, line);
    }
  }
  return out;
}

std::set<std::string> ControlNames(const std::vector<Source>& tree) {
  static const std::regex tableRow(R"(Kind::\w+,\s*\"([A-Za-z_][A-Za-z0-9_]*)\")");
  static const std::regex objectName(R"(setObjectName\((?:QStringLiteral\()?\"([A-Za-z_][A-Za-z0-9_]*)\")");
  std::set<std::string> names;
  for (const Source& s : tree) {
    if (!kFormFolders.contains(s.folder)) continue;
    for (const std::regex* r : {&tableRow, &objectName})
      for (std::sregex_iterator it(s.text.begin(), s.text.end(), *r), end; it != end; ++it) names.insert((*it)[1]);
  }
  return names;
}

bool NamesAControl(const std::string& literal, const std::set<std::string>& names) {
  static const std::regex identifier("^[A-Za-z_][A-Za-z0-9_]*$");
  if (!std::regex_match(literal, identifier)) return false;
  if (names.contains(literal) || std::regex_match(literal, kControlPrefix)) return true;
  // A member of a control array, "txtRegHex_3".
  static const std::regex member("^(.*)_[0-9]+$");
  std::smatch m;
  return std::regex_match(literal, m, member) && names.contains(m[1]);
}

std::string Where(const Source& s, int line) { return "src/" + s.rel + ":" + std::to_string(line) + ": "; }

}  // namespace

std::vector<std::string> CheckSourceTree(const fs::path& src, const fs::path& widgetHeaders,
                                         std::vector<std::string>* notNeeded) {
  const std::vector<Source> tree = ReadTree(src);
  const std::set<std::string> names = ControlNames(tree);
  std::vector<std::string> faults;
  std::set<std::string> surfaceUsed;
  std::map<std::string, std::set<std::string>> namesUsed;

  for (const Source& s : tree) {
    const int layer = LayerOf(s.folder);
    if (layer < 0) {
      faults.push_back("src/" + s.rel + ": folder " + s.folder + " has no place in the layer order");
      continue;
    }
    const bool widgetFree = kWidgetFree.contains(s.folder);
    for (const Include& inc : IncludesOf(s.text)) {
      if (inc.angled) {
        const bool widgets = inc.path.starts_with("QtWidgets/") ||
                             (!widgetHeaders.empty() && inc.path.find('/') == std::string::npos &&
                              fs::exists(widgetHeaders / inc.path));
        if (widgetFree && widgets)
          faults.push_back(Where(s, inc.line) + "includes the widget header <" + inc.path + "> in the widget-free " +
                           s.folder + "/");
        continue;
      }
      if (widgetFree && fs::path(inc.path).filename() == "ControlSurface.h") {
        surfaceUsed.insert(s.rel);
        if (!kControlSurfaceExceptions.contains(s.rel))
          faults.push_back(Where(s, inc.line) + "includes ControlSurface.h in the widget-free " + s.folder + "/");
      }
      const std::string target = FolderOf(inc.path);
      if (target.empty() || target == s.folder) continue;
      const int to = LayerOf(target);
      if (to < 0) continue;  // not a folder of the tree: a generated or a system header
      if (to >= layer)
        faults.push_back(Where(s, inc.line) + "includes \"" + inc.path + "\": " + s.folder + "/ (layer " +
                         std::to_string(layer) + ") may include only from lower layers, not " + target + "/ (layer " +
                         std::to_string(to) + ")");
    }
    if (!widgetFree) continue;
    for (const auto& [literal, line] : LiteralsOf(s.text)) {
      if (!NamesAControl(literal, names)) continue;
      namesUsed[s.rel].insert(literal);
      const auto allowed = kControlNameExceptions.find(s.rel);
      if (allowed == kControlNameExceptions.end() || !allowed->second.contains(literal))
        faults.push_back(Where(s, line) + "names the control \"" + literal + "\" in the widget-free " + s.folder + "/");
    }
  }

  if (notNeeded) {
    for (const std::string& file : kControlSurfaceExceptions)
      if (!surfaceUsed.contains(file)) notNeeded->push_back(file + " no longer includes ControlSurface.h");
    for (const auto& [file, allowed] : kControlNameExceptions)
      for (const std::string& name : allowed)
        if (!namesUsed[file].contains(name)) notNeeded->push_back(file + " no longer names " + name);
  }
  return faults;
}

}  // namespace corvane::rules
