#pragma once
// Legacy face bits (bold 1, italic 2, underline 4, outline 8, shadow 16, condense 32, extend 64)
// to the toolbox's font faces, and back (strike-out has no legacy bit).
#include "platform/fundus/Kernel.h"

nexa::uLONG MacStyleToFontFace(nexa::uBYTE style);
nexa::uBYTE FontFaceToMacStyle(nexa::uLONG face);
