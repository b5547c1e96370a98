#pragma once
// The 8-byte fill and pen patterns of the legacy drawing model, and the colour mixes that stand
// for them in the current one.
#include "forms/themes/VQzColor.h"

using LegacyPattern = nexa::uBYTE[8];

const LegacyPattern& GetSolidPattern();
const LegacyPattern& GetEmptyPattern();
bool IsSolidPattern(const nexa::uBYTE* pattern);
bool IsEmptyPattern(const nexa::uBYTE* pattern);
// The dash of a pattern that draws a dashed line (1 to 4 for the classic dash patterns); 0 for
// the solid and empty patterns and every other pattern.
nexa::sWORD GetPatternDashIndex(const nexa::uBYTE* pattern);
// The share of ink of a pattern out of 255; 0 for the solid and empty patterns.
nexa::sWORD GetPatternPercent(const nexa::uBYTE* pattern);
// fore for the solid pattern, back for the empty one, else the two mixed by the share of ink.
void MixColorsByPattern(const nexa::uBYTE* pattern, const VQzColor& fore, const VQzColor& back, VQzColor& out);
// fore x p / 255 + back x (255 - p) / 255 per component.
void MixColorsByPercent(nexa::sWORD percent, const VQzColor& fore, const VQzColor& back, VQzColor& out);
