#pragma once
// Spelling: words learned, the current dictionary read, chosen and listed, texts checked.
#define QZ_SPELL_COMMANDS                                                                            \
  QZ_BUILT_COMMAND(Command_1214) QZ_BUILT_COMMAND(Command_1205) QZ_BUILT_COMMAND(Command_904)        \
  QZ_BUILT_COMMAND(Command_1204) QZ_BUILT_COMMAND(Command_1215) QZ_BUILT_COMMAND(Command_900)
