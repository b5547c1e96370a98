#pragma once
// Commands that move through a table's selection by position and tell where it stands.
#define QZ_SELECTION_COMMANDS                                                                        \
  QZ_BUILT_COMMAND(Command_61) QZ_BUILT_COMMAND(Command_37) QZ_BUILT_COMMAND(Command_351)
