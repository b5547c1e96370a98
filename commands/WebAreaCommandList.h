#pragma once
// Commands of web areas: URLs, history, content, scripts, filters and errors.
#define QZ_WEB_AREA_COMMANDS                                                                         \
  QZ_BUILT_COMMAND(Command_1020) QZ_BUILT_COMMAND(Command_1021) QZ_BUILT_COMMAND(Command_1022)       \
  QZ_BUILT_COMMAND(Command_1023) QZ_BUILT_COMMAND(Command_1025) QZ_BUILT_COMMAND(Command_1026)       \
  QZ_BUILT_COMMAND(Command_1027) QZ_BUILT_COMMAND(Command_1029) QZ_BUILT_COMMAND(Command_1030)       \
  QZ_BUILT_COMMAND(Command_1031) QZ_BUILT_COMMAND(Command_1034) QZ_BUILT_COMMAND(Command_1035)       \
  QZ_BUILT_COMMAND(Command_1036) QZ_BUILT_COMMAND(Command_1037) QZ_BUILT_COMMAND(Command_1038) \
  QZ_BUILT_COMMAND(Command_1024) QZ_BUILT_COMMAND(Command_1028) QZ_BUILT_COMMAND(Command_1032)       \
  QZ_BUILT_COMMAND(Command_1033) QZ_BUILT_COMMAND(Command_1039) QZ_BUILT_COMMAND(Command_1040)       \
  QZ_BUILT_COMMAND(Command_1041) QZ_BUILT_COMMAND(Command_1042) QZ_BUILT_COMMAND(Command_1043)       \
  QZ_BUILT_COMMAND(Command_1048) QZ_BUILT_COMMAND(Command_1049)
