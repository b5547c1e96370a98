#pragma once
// Commands of volumes, folders and paths.
#define QZ_FOLDER_COMMANDS                                                                           \
  QZ_BUILT_COMMAND(Command_471) QZ_BUILT_COMMAND(Command_472) QZ_BUILT_COMMAND(Command_473)          \
  QZ_BUILT_COMMAND(Command_474) QZ_BUILT_COMMAND(Command_475) QZ_BUILT_COMMAND(Command_476)          \
  QZ_BUILT_COMMAND(Command_693) QZ_BUILT_COMMAND(Command_670) QZ_BUILT_COMMAND(Command_922)          \
  QZ_BUILT_COMMAND(Command_694) QZ_BUILT_COMMAND(Command_695) QZ_BUILT_COMMAND(Command_1106)         \
  QZ_BUILT_COMMAND(Command_1107) QZ_BUILT_COMMAND(Command_485) QZ_BUILT_COMMAND(Command_487)
