#pragma once
// The process's channel: raw bytes, variables, its timeout and character sets, the serial ports;
// variables in variable documents.
#define QZ_CHANNEL_COMMANDS                                                                          \
  QZ_BUILT_COMMAND(Command_80) QZ_BUILT_COMMAND(Command_81) QZ_BUILT_COMMAND(Command_75)              \
  QZ_BUILT_COMMAND(Command_74) QZ_BUILT_COMMAND(Command_103) QZ_BUILT_COMMAND(Command_104)            \
  QZ_BUILT_COMMAND(Command_172) QZ_BUILT_COMMAND(Command_205) QZ_BUILT_COMMAND(Command_268)           \
  QZ_BUILT_COMMAND(Command_909)
