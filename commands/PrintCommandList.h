#pragma once
// Commands that print records through forms and serve break processing.
#define QZ_PRINT_COMMANDS                                                                            \
  QZ_BUILT_COMMAND(Command_39) QZ_BUILT_COMMAND(Command_303) QZ_BUILT_COMMAND(Command_302)           \
  QZ_BUILT_COMMAND(Command_101) QZ_BUILT_COMMAND(Command_97)
