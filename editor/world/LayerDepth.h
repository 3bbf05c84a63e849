#pragma once

#include <cstdint>

// Where along the view's depth axis something of a layer is drawn, given
// its layer plus the sub-layer offset of its drawable. Higher layers lie
// deeper, so the depth test agrees with the draw list, which puts them
// first.
//
// The layers in everyday use, below kWholeUnitLayers, take a whole depth
// unit each, at minus their number: room for the thousand sub-layer steps
// that keep the drawables of one layer apart in the depth buffer. The rest
// of the 16-bit range, which a map file may hold as well, shares a short
// stretch behind them, a 64th of a unit per layer. That keeps every layer
// inside the view with a depth buffer of 24 bits: those layers stay apart
// there and keep their order, while the drawables of one of them are told
// apart by the order they are drawn in.
inline constexpr float kWholeUnitLayers = 1000.0f;
// A power of two, so that the depth of each such layer is exact in a float.
inline constexpr float kCompressedLayerUnit = 1.0f / 64.0f;

// The depth of a layer plus a sub-layer offset in [0, 1).
constexpr float layerDepth(float layerAndOffset)
{
    if (layerAndOffset < kWholeUnitLayers) return -layerAndOffset;
    return -(kWholeUnitLayers + (layerAndOffset - kWholeUnitLayers) * kCompressedLayerUnit);
}

// Deeper than every layer: for what is drawn behind all objects.
inline constexpr float kBelowEveryLayer = -2010.0f;
static_assert(layerDepth(static_cast<float>(UINT16_MAX) + 1.0f) > kBelowEveryLayer);
