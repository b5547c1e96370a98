#pragma once
// Pictures: their size and properties, and their encoding into a BLOB.
#include "language/interpreter/CommandCall.h"
#include "platform/fundus/VString.h"

#define QZ_PICTURE_COMMANDS QZ_BUILT_COMMAND(Command_356) QZ_BUILT_COMMAND(Command_457)

// The picture of parameter 1 encoded into the BLOB of parameter 2 by the codec of the
// identifier, or of parameter 3 when the identifier is empty; sets OK.
void PictureToBlobCommand(CommandCall& call, const nexa::VString& codec);
