#pragma once
// Pictures: their size and properties, and their encoding into a BLOB; SVG pictures by element.
#include "language/interpreter/CommandCall.h"
#include "platform/fundus/VFilePath.h"
#include "platform/fundus/VString.h"
#include "platform/pictor/VPicture.h"

#define QZ_PICTURE_COMMANDS                                                                            \
  QZ_BUILT_COMMAND(Command_356) QZ_BUILT_COMMAND(Command_457) QZ_BUILT_COMMAND(Command_355)             \
  QZ_BUILT_COMMAND(Command_357) QZ_BUILT_COMMAND(Command_358) QZ_BUILT_COMMAND(Command_359)             \
  QZ_BUILT_COMMAND(Command_681) QZ_BUILT_COMMAND(Command_678) QZ_BUILT_COMMAND(Command_679)             \
  QZ_BUILT_COMMAND(Command_987) QZ_BUILT_COMMAND(Command_988) QZ_BUILT_COMMAND(Command_1171)            \
  QZ_BUILT_COMMAND(Command_1172) QZ_BUILT_COMMAND(Command_680) QZ_BUILT_COMMAND(Command_682)             \
  QZ_BUILT_COMMAND(Command_992) QZ_BUILT_COMMAND(Command_1002) QZ_BUILT_COMMAND(Command_1113)           \
  QZ_BUILT_COMMAND(Command_1196) QZ_BUILT_COMMAND(Command_1121) QZ_BUILT_COMMAND(Command_1122)           \
  QZ_BUILT_COMMAND(Command_151) QZ_BUILT_COMMAND(Command_290) QZ_BUILT_COMMAND(Command_1017)            \
  QZ_BUILT_COMMAND(Command_1054) QZ_BUILT_COMMAND(Command_1055) QZ_BUILT_COMMAND(Command_1056)           \
  QZ_BUILT_COMMAND(Command_1109) QZ_BUILT_COMMAND(Command_1108)

// The picture of parameter n; an absent or empty parameter gives an empty picture.
nexa::VPicture PictureParameter(const CommandCall& call, nexa::sLONG n);

// A picture file chosen by the user in the open (or save) dialog of the kinds the codecs read (or
// write), from the database's folder; false when the dialog is cancelled.
bool ChoosePictureFile(const CommandCall& call, bool save, nexa::VFilePath& outPath);

// The picture of parameter 1 encoded into the BLOB of parameter 2 by the codec of the
// identifier, or of parameter 3 when the identifier is empty; sets OK.
void PictureToBlobCommand(CommandCall& call, const nexa::VString& codec);
