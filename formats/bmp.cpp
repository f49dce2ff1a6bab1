// The BMP subset (not built yet: placeholder bodies so every binary links).
#include "formats/bmp.h"

void BmpHeaderFromBytes(const uint8_t*, BmpHeader& header) { header = {}; }
void BmpHeaderToBytes(const BmpHeader&, uint8_t*) {}
BmpHeader MakeBmpHeader(uint32_t, uint32_t) { return {}; }
