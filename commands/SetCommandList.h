#pragma once
// Named sets of records: made, changed, combined, counted, used, saved and loaded.
#define QZ_SET_COMMANDS                                                                              \
  QZ_BUILT_COMMAND(Command_116) QZ_BUILT_COMMAND(Command_117) QZ_BUILT_COMMAND(Command_118)          \
  QZ_BUILT_COMMAND(Command_119) QZ_BUILT_COMMAND(Command_120) QZ_BUILT_COMMAND(Command_140)          \
  QZ_BUILT_COMMAND(Command_184) QZ_BUILT_COMMAND(Command_185) QZ_BUILT_COMMAND(Command_195)          \
  QZ_BUILT_COMMAND(Command_273) QZ_BUILT_COMMAND(Command_600)
