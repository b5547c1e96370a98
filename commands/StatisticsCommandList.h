#pragma once
// Commands of statistics, queries by formula, query destination, relation and trigger information.
#define QZ_STATISTICS_COMMANDS                                                                       \
  QZ_BUILT_COMMAND(Command_1) QZ_BUILT_COMMAND(Command_26) QZ_BUILT_COMMAND(Command_70)              \
  QZ_BUILT_COMMAND(Command_48) QZ_BUILT_COMMAND(Command_292) QZ_BUILT_COMMAND(Command_396)           \
  QZ_BUILT_COMMAND(Command_1155) QZ_BUILT_COMMAND(Command_899) QZ_BUILT_COMMAND(Command_310)         \
  QZ_BUILT_COMMAND(Command_920) QZ_BUILT_COMMAND(Command_919) QZ_BUILT_COMMAND(Command_35)           \
  QZ_BUILT_COMMAND(Command_964) QZ_BUILT_COMMAND(Command_965) QZ_BUILT_COMMAND(Command_353)          \
  QZ_BUILT_COMMAND(Command_686) QZ_BUILT_COMMAND(Command_398) QZ_BUILT_COMMAND(Command_369)          \
  QZ_BUILT_COMMAND(Command_399) QZ_BUILT_COMMAND(Command_73)
