#pragma once
// Commands of documents: opening and closing them by reference, their size, position, properties
// and type, whole documents to and from BLOBs and texts, moving, copying and deleting them.
#define QZ_DOCUMENT_FILE_COMMANDS                                                                    \
  QZ_BUILT_COMMAND(Command_264) QZ_BUILT_COMMAND(Command_267) QZ_BUILT_COMMAND(Command_479)          \
  QZ_BUILT_COMMAND(Command_480) QZ_BUILT_COMMAND(Command_481) QZ_BUILT_COMMAND(Command_482)          \
  QZ_BUILT_COMMAND(Command_477) QZ_BUILT_COMMAND(Command_478) QZ_BUILT_COMMAND(Command_528)          \
  QZ_BUILT_COMMAND(Command_529) QZ_BUILT_COMMAND(Command_530) QZ_BUILT_COMMAND(Command_531)          \
  QZ_BUILT_COMMAND(Command_525) QZ_BUILT_COMMAND(Command_526) QZ_BUILT_COMMAND(Command_540)          \
  QZ_BUILT_COMMAND(Command_541) QZ_BUILT_COMMAND(Command_159) QZ_BUILT_COMMAND(Command_700)          \
  QZ_BUILT_COMMAND(Command_1236) QZ_BUILT_COMMAND(Command_1237)
