#pragma once
// The HTTP client: requests, options, credentials and the client certificates folder.
#define QZ_HTTP_CLIENT_COMMANDS                                                                      \
  QZ_BUILT_COMMAND(Command_1157) QZ_BUILT_COMMAND(Command_1158) QZ_BUILT_COMMAND(Command_1159)        \
  QZ_BUILT_COMMAND(Command_1160) QZ_BUILT_COMMAND(Command_1161) QZ_BUILT_COMMAND(Command_1306)        \
  QZ_BUILT_COMMAND(Command_1307)
