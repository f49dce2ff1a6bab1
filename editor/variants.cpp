// The start palette and the palette variants computed from it.
#include "editor/colourtools.h"

Palette StartPalette = {};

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
    Palette variantPalette = {};
    for (int i = 0; i < 256; i++) {
        variantPalette[i].red = ChannelOf(StartPalette[i], order[0]);
        variantPalette[i].green = ChannelOf(StartPalette[i], order[1]);
        variantPalette[i].blue = ChannelOf(StartPalette[i], order[2]);
    }
    DacWrite(variantPalette);
}
