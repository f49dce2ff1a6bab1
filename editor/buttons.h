// The screen buttons the editor loop tests itself, with their effects.
#pragma once

// The three boxes of the open zoom panel: ZoomFactor 2, 4 or 8.
void RunZoomFactorButtons();
// The toolbar's buttons in their fixed order (pointer x <= 50).
void RunToolbarButtons();
// The four scroll arrows, right button, once per pass while held.
void RunScrollButtons();
