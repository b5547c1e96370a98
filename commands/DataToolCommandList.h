#pragma once
// Data tools and data file commands: verification, compaction and repair of a data file, the
// data file's path, another data file opened or created, quitting, restarting and updating,
// the long operations running, the journal, flush and index commands, the external storage of
// values, the SQL export, the engine's requests and the database information.
#define QZ_DATA_TOOL_COMMANDS                                                                        \
  QZ_BUILT_COMMAND(Command_937) QZ_BUILT_COMMAND(Command_938) QZ_BUILT_COMMAND(Command_939)          \
  QZ_BUILT_COMMAND(Command_1018) QZ_BUILT_COMMAND(Command_312) QZ_BUILT_COMMAND(Command_490)         \
  QZ_BUILT_COMMAND(Command_527) QZ_BUILT_COMMAND(Command_291)                                       \
  QZ_BUILT_COMMAND(Command_1291) QZ_BUILT_COMMAND(Command_1292) QZ_BUILT_COMMAND(Command_1301)       \
  QZ_BUILT_COMMAND(Command_1277) QZ_BUILT_COMMAND(Command_928) QZ_BUILT_COMMAND(Command_297)          \
  QZ_BUILT_COMMAND(Command_344) QZ_BUILT_COMMAND(Command_967) QZ_BUILT_COMMAND(Command_1125)         \
  QZ_BUILT_COMMAND(Command_1127) QZ_BUILT_COMMAND(Command_966) QZ_BUILT_COMMAND(Command_1294)       \
  QZ_BUILT_COMMAND(Command_1133) QZ_BUILT_COMMAND(Command_1134) QZ_BUILT_COMMAND(Command_1135)      \
  QZ_BUILT_COMMAND(Command_1126) QZ_BUILT_COMMAND(Command_1128) QZ_BUILT_COMMAND(Command_933)       \
  QZ_BUILT_COMMAND(Command_1044) QZ_BUILT_COMMAND(Command_1045) QZ_BUILT_COMMAND(Command_1046)      \
  QZ_BUILT_COMMAND(Command_1308) QZ_BUILT_COMMAND(Command_1309) QZ_BUILT_COMMAND(Command_1064)      \
  QZ_BUILT_COMMAND(Command_1065)
