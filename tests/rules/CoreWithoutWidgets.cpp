// Linked with the whole of corvane_core and only Qt Core and Gui: a use of a widget
// anywhere in the core library leaves a symbol nothing here defines, and this program
// does not link. Running it only says it linked.
#include <cstdio>

int main() {
  std::puts("corvane_core links without Qt Widgets");
  return 0;
}
