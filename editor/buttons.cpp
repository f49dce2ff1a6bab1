// The editor's screen buttons (not built yet: placeholder bodies so every binary links).
#include "editor/buttons.h"

void RunZoomFactorButtons() {}
void RunToolbarButtons() {}
void RunScrollButtons() {}
