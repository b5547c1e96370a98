#pragma once
// The colour chooser of the language commands. Headless it asks the dialog responder: the
// request (form "color_dialog") carries the starting colour as "#RRGGBB" ("color") and the
// title; the answer's "color" value is the colour chosen, confirmed by the "ok" choice.
#include "platform/fundus/VString.h"

// RGB values: red in the high byte of the 24 bits. False when cancelled or when the answer is
// no colour.
bool ShowColorDialog(nexa::sLONG startRGB, const nexa::VString& title, nexa::sLONG& outRGB);
