// The start palette and the palette variants computed from it.
#include "editor/colourtools.h"

PaletteEntry StartPalette[256] = {};

enum Channel { Red, Green, Blue };

// Which channel of the StartPalette goes to each channel of the colour table.
//   variant        red    green  blue
static const Channel VariantChannels[3][3] = {
    /* 0 plain */ {Red, Green, Blue},
    /* 1 swapped */ {Blue, Green, Red},
    /* 2 rotated */ {Green, Blue, Red},
};

static uint8_t ChannelOf(const PaletteEntry& entry, Channel channel) {
    return channel == Red ? entry.red : channel == Green ? entry.green : entry.blue;
}

// Loads all 256 colour-table entries from the StartPalette in the variant's
// channel order; an unknown variant loads nothing.
void ApplyPaletteVariant(int variant) {
    if (variant < 0 || variant > 2) return;
    const Channel* order = VariantChannels[variant];
    for (int i = 0; i < 256; i++) {
        DacSetWriteIndex(uint8_t(i));
        for (int c = 0; c < 3; c++) DacWriteData(ChannelOf(StartPalette[i], order[c]) / 4);
    }
}
