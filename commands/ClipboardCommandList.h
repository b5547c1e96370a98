#pragma once
// Commands of the clipboard (and of the dragged data during a drop).
#define QZ_CLIPBOARD_COMMANDS                                                                        \
  QZ_BUILT_COMMAND(Command_400) QZ_BUILT_COMMAND(Command_401) QZ_BUILT_COMMAND(Command_402)          \
  QZ_BUILT_COMMAND(Command_403) QZ_BUILT_COMMAND(Command_521) QZ_BUILT_COMMAND(Command_522)          \
  QZ_BUILT_COMMAND(Command_523) QZ_BUILT_COMMAND(Command_524) QZ_BUILT_COMMAND(Command_958)          \
  QZ_BUILT_COMMAND(Command_975) QZ_BUILT_COMMAND(Command_976)
