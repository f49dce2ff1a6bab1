// Whole picture rows for the BMP reader and writer: the same bytes that
// PutPicturePixel and GetPicturePixel reach with the ViewOrigin at (0, 0),
// moved a quadrant row segment at a time.
#pragma once
#include <cstdint>

// Sets every pixel of the 640 x 400 Picture to colour 0.
void ClearWholePicture();
// Sets every pixel outside the top-left width x height to colour 0 (the
// part that the rows of a loaded picture do not cover).
void ClearPictureOutside(uint32_t width, uint32_t height);
// Picture row y, columns 0 to width - 1 (rows past 399 and columns past 639
// are dropped; missing pixels read as 0).
void PutPictureRow(uint32_t y, const uint8_t* row, uint32_t width);
void GetPictureRow(uint32_t y, uint8_t* row, uint32_t width);
