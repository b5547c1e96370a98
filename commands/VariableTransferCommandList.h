#pragma once
// Variables over the process's channel and in variable documents.
#define QZ_VARIABLE_TRANSFER_COMMANDS                                                                \
  QZ_BUILT_COMMAND(Command_80) QZ_BUILT_COMMAND(Command_81) QZ_BUILT_COMMAND(Command_75)              \
  QZ_BUILT_COMMAND(Command_74)
