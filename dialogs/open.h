// The open dialog and BMP loading.
#pragma once
#include <cstdint>
#include <string>

extern uint16_t SelectedRow;
extern uint16_t ListTop;

void OpenDialog();
void LoadBmp(const std::string& name);
uint16_t DrawFileList(int16_t x, int16_t y, uint16_t top, uint16_t selected);
