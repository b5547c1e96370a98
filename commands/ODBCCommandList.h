#pragma once
// The SQL commands that reach ODBC data sources: login and logout, options, execution with
// bound variables, loading of result rows, parameters, the last error and the current source, the
// list of data sources, and the named source of SQL blocks.
#define QZ_ODBC_COMMANDS                                                                             \
  QZ_BUILT_COMMAND(Command_817) QZ_BUILT_COMMAND(Command_818) QZ_BUILT_COMMAND(Command_819)          \
  QZ_BUILT_COMMAND(Command_820) QZ_BUILT_COMMAND(Command_821) QZ_BUILT_COMMAND(Command_822)          \
  QZ_BUILT_COMMAND(Command_823) QZ_BUILT_COMMAND(Command_824) QZ_BUILT_COMMAND(Command_825)          \
  QZ_BUILT_COMMAND(Command_872) QZ_BUILT_COMMAND(Command_990) QZ_BUILT_COMMAND(Command_989)          \
  QZ_BUILT_COMMAND(Command_959) QZ_BUILT_COMMAND(Command_960)
