// The open dialog (not built yet: placeholder bodies so every binary links).
#include "dialogs/open.h"

uint16_t SelectedRow = 0;
uint16_t ListTop = 0;

void OpenDialog() {}
void LoadBmp(const std::string&) {}
uint16_t DrawFileList(int16_t, int16_t, uint16_t, uint16_t) { return 0; }
