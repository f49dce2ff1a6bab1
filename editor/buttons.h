// The screen buttons the editor loop tests itself, with their effects.
#pragma once

void RunZoomFactorButtons();
void RunToolbarButtons();
void RunScrollButtons();
