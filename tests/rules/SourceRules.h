#pragma once
// The include and naming rules of the source tree, checked over its files as they are.
// The layers run from the chip's register map at the bottom to the application on top;
// a file includes from its own folder and from lower layers only, and the widget-free
// layers name no Qt Widgets header, no control surface and no control.
#include <filesystem>
#include <string>
#include <vector>

namespace corvane::rules {

// Every break of the rules under `src` (the tree's src/ folder), one line each naming the
// file and what it breaks. `widgetHeaders` is Qt Widgets' include folder: a header found
// there is a widget header. Allowed exceptions that no longer occur go to `notNeeded`.
std::vector<std::string> CheckSourceTree(const std::filesystem::path& src, const std::filesystem::path& widgetHeaders,
                                         std::vector<std::string>* notNeeded = nullptr);

}  // namespace corvane::rules
