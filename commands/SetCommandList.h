#pragma once
// Named sets of records: made, changed, combined, counted, used, saved and loaded; named
// selections; sets and selections to and from arrays; the records highlighted in a list.
#define QZ_SET_COMMANDS                                                                              \
  QZ_BUILT_COMMAND(Command_116) QZ_BUILT_COMMAND(Command_117) QZ_BUILT_COMMAND(Command_118)          \
  QZ_BUILT_COMMAND(Command_119) QZ_BUILT_COMMAND(Command_120) QZ_BUILT_COMMAND(Command_140)          \
  QZ_BUILT_COMMAND(Command_184) QZ_BUILT_COMMAND(Command_185) QZ_BUILT_COMMAND(Command_195)          \
  QZ_BUILT_COMMAND(Command_273) QZ_BUILT_COMMAND(Command_600)                                        \
  QZ_BUILT_COMMAND(Command_331) QZ_BUILT_COMMAND(Command_332) QZ_BUILT_COMMAND(Command_333)          \
  QZ_BUILT_COMMAND(Command_640) QZ_BUILT_COMMAND(Command_641) QZ_BUILT_COMMAND(Command_646)          \
  QZ_BUILT_COMMAND(Command_647) QZ_BUILT_COMMAND(Command_656) QZ_BUILT_COMMAND(Command_902)
