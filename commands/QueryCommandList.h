#pragma once
// Commands of queries, orders, relations and transfers between selections and arrays.
#define QZ_QUERY_COMMANDS                                                                            \
  QZ_BUILT_COMMAND(Command_277) QZ_BUILT_COMMAND(Command_1102) QZ_BUILT_COMMAND(Command_644)         \
  QZ_BUILT_COMMAND(Command_653) QZ_BUILT_COMMAND(Command_339) QZ_BUILT_COMMAND(Command_350)          \
  QZ_BUILT_COMMAND(Command_49) QZ_BUILT_COMMAND(Command_300) QZ_BUILT_COMMAND(Command_349)           \
  QZ_BUILT_COMMAND(Command_340) QZ_BUILT_COMMAND(Command_262) QZ_BUILT_COMMAND(Command_263)          \
  QZ_BUILT_COMMAND(Command_42) QZ_BUILT_COMMAND(Command_43) QZ_BUILT_COMMAND(Command_65)             \
  QZ_BUILT_COMMAND(Command_701) QZ_BUILT_COMMAND(Command_242) QZ_BUILT_COMMAND(Command_145)          \
  QZ_BUILT_COMMAND(Command_261) QZ_BUILT_COMMAND(Command_260) QZ_BUILT_COMMAND(Command_1235)         \
  QZ_BUILT_COMMAND(Command_1234) QZ_BUILT_COMMAND(Command_107)

class VQzDatabase;
// "C_CONVERT_QUERY" for the query dialog's own methods: a legacy query file as a saved query.
void RegisterQueryNativeMethods(VQzDatabase& database);
