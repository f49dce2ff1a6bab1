// The sprite key-text conversion.
#include <cstdint>
#include <string>

#include "sprites/sprites.h"

// The outcome is ignored, since any text may be refused; only a crash fails an input.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    uint16_t value = 0;
    SpriteKeyValue(std::string(reinterpret_cast<const char*>(data), size), value);
    return 0;
}
