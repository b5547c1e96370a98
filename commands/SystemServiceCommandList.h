#pragma once
// Services of the system: memory, fonts, the temporary folder, event logging, components,
// digests, URLs and the language of the localized resources.
#define QZ_SYSTEM_SERVICE_COMMANDS                                                                   \
  QZ_BUILT_COMMAND(Command_1118) QZ_BUILT_COMMAND(Command_461) QZ_BUILT_COMMAND(Command_462)         \
  QZ_BUILT_COMMAND(Command_460) QZ_BUILT_COMMAND(Command_1305) QZ_BUILT_COMMAND(Command_486)         \
  QZ_BUILT_COMMAND(Command_667) QZ_BUILT_COMMAND(Command_1001) QZ_BUILT_COMMAND(Command_1147)        \
  QZ_BUILT_COMMAND(Command_673) QZ_BUILT_COMMAND(Command_1104) QZ_BUILT_COMMAND(Command_1105)
