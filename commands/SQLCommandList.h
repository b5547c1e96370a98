#pragma once
// Commands of SQL blocks, query by SQL and the SQL server.
#define QZ_SQL_COMMANDS                                                                              \
  QZ_BUILT_COMMAND(Command_947) QZ_BUILT_COMMAND(Command_948) QZ_BUILT_COMMAND(Command_949)          \
  QZ_BUILT_COMMAND(Command_942) QZ_BUILT_COMMAND(Command_962) QZ_BUILT_COMMAND(Command_963)          \
  QZ_BUILT_COMMAND(Command_934) QZ_BUILT_COMMAND(Command_1089)
