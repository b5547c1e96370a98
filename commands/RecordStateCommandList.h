#pragma once
// Commands of record state, structure information, default table, table and field references and titles.
#define QZ_RECORD_STATE_COMMANDS                                                                     \
  /* record state and selection */                                                                  \
  QZ_BUILT_COMMAND(Command_32) QZ_BUILT_COMMAND(Command_36) QZ_BUILT_COMMAND(Command_76)            \
  QZ_BUILT_COMMAND(Command_243) QZ_BUILT_COMMAND(Command_362) QZ_BUILT_COMMAND(Command_1051)        \
  QZ_BUILT_COMMAND(Command_361) QZ_BUILT_COMMAND(Command_7) QZ_BUILT_COMMAND(Command_1137)           \
  QZ_BUILT_COMMAND(Command_1293)                                                                    \
  /* default table and query settings */                                                            \
  QZ_BUILT_COMMAND(Command_46) QZ_BUILT_COMMAND(Command_993) QZ_BUILT_COMMAND(Command_363)          \
  QZ_BUILT_COMMAND(Command_395) QZ_BUILT_COMMAND(Command_1156) QZ_BUILT_COMMAND(Command_661)        \
  /* structure information */                                                                       \
  QZ_BUILT_COMMAND(Command_254) QZ_BUILT_COMMAND(Command_258) QZ_BUILT_COMMAND(Command_685)         \
  QZ_BUILT_COMMAND(Command_687)                                                                     \
  /* table and field references and titles */                                                       \
  QZ_BUILT_COMMAND(Command_252) QZ_BUILT_COMMAND(Command_253) QZ_BUILT_COMMAND(Command_999)         \
  QZ_BUILT_COMMAND(Command_1000) QZ_BUILT_COMMAND(Command_601) QZ_BUILT_COMMAND(Command_602)        \
  QZ_BUILT_COMMAND(Command_803) QZ_BUILT_COMMAND(Command_804)
