// DAT pictures (not built yet: placeholder bodies so every binary links).
#include "formats/dat.h"

bool FileExists(const std::string&) { return false; }
void ReadDat(const std::string&, DatPicture& picture) { picture = {}; }
void WriteDat(const std::string&, const DatPicture&) {}
