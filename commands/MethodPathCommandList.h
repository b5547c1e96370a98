#pragma once
// Methods by path: listing the paths, taking a path apart, exporting and importing method text.
#define QZ_METHOD_PATH_COMMANDS                                                                      \
  QZ_BUILT_COMMAND(Command_1163) QZ_BUILT_COMMAND(Command_1165) QZ_BUILT_COMMAND(Command_1190)       \
  QZ_BUILT_COMMAND(Command_1194)
