#pragma once
// Field values between the engine's form (DBQzValue, by storage kind) and the toolbox values the
// records hand to the language: each field kind has one toolbox kind (alpha and text: VString,
// float: VReal, date: VTime, time: VDuration, picture: VPicture, BLOB: VBlob, UUID: VUUID). A
// null engine value is a null toolbox value and the reverse.
#include "platform/fundus/VValue.h"
#include "platform/storex/DBQzValue.h"

// A new value of the field kind's toolbox kind, null; none for kinds without one (subtables).
nexa::VValue* NewToolboxFieldValue(nexa::DBQzFieldKind kind);
// Fills a value made by NewToolboxFieldValue for that kind.
void EngineValueIntoToolbox(nexa::DBQzFieldKind kind, const nexa::DBQzValue& in, nexa::VValue& out);
nexa::DBQzValue ToolboxValueToEngine(nexa::DBQzFieldKind kind, const nexa::VValue& in);
