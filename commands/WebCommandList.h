#pragma once
// The web server commands: start and stop, options, and the request and response of the method
// that serves a web request.
#define QZ_WEB_COMMANDS                                                                              \
  QZ_BUILT_COMMAND(Command_617) QZ_BUILT_COMMAND(Command_618) QZ_BUILT_COMMAND(Command_619)          \
  QZ_BUILT_COMMAND(Command_620) QZ_BUILT_COMMAND(Command_622) QZ_BUILT_COMMAND(Command_657)          \
  QZ_BUILT_COMMAND(Command_813) QZ_BUILT_COMMAND(Command_634) QZ_BUILT_COMMAND(Command_639)          \
  QZ_BUILT_COMMAND(Command_654) QZ_BUILT_COMMAND(Command_658) QZ_BUILT_COMMAND(Command_659)          \
  QZ_BUILT_COMMAND(Command_660) QZ_BUILT_COMMAND(Command_677) QZ_BUILT_COMMAND(Command_683)          \
  QZ_BUILT_COMMAND(Command_697) QZ_BUILT_COMMAND(Command_698) QZ_BUILT_COMMAND(Command_814)          \
  QZ_BUILT_COMMAND(Command_815) QZ_BUILT_COMMAND(Command_816) QZ_BUILT_COMMAND(Command_946)          \
  QZ_BUILT_COMMAND(Command_1162) QZ_BUILT_COMMAND(Command_1207) QZ_BUILT_COMMAND(Command_1208)       \
  QZ_BUILT_COMMAND(Command_1209) QZ_BUILT_COMMAND(Command_1211) QZ_BUILT_COMMAND(Command_1212)       \
  QZ_BUILT_COMMAND(Command_781) QZ_BUILT_COMMAND(Command_782) QZ_BUILT_COMMAND(Command_783)          \
  QZ_BUILT_COMMAND(Command_784) QZ_BUILT_COMMAND(Command_777) QZ_BUILT_COMMAND(Command_778)          \
  QZ_BUILT_COMMAND(Command_779) QZ_BUILT_COMMAND(Command_780) QZ_BUILT_COMMAND(Command_786)          \
  QZ_BUILT_COMMAND(Command_901)
