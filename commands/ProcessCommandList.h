#pragma once
// Commands that start language processes, name them and delay them.
#define QZ_PROCESS_COMMANDS                                                                          \
  QZ_BUILT_COMMAND(Command_317) QZ_BUILT_COMMAND(Command_322) QZ_BUILT_COMMAND(Command_323)          \
  QZ_BUILT_COMMAND(Command_330) QZ_BUILT_COMMAND(Command_372)
