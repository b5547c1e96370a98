#pragma once
// Commands of system and application information.
#define QZ_SYSTEM_INFO_COMMANDS                                                                      \
  QZ_BUILT_COMMAND(Command_483) QZ_BUILT_COMMAND(Command_484) QZ_BUILT_COMMAND(Command_491)          \
  QZ_BUILT_COMMAND(Command_489) QZ_BUILT_COMMAND(Command_492) QZ_BUILT_COMMAND(Command_494)          \
  QZ_BUILT_COMMAND(Command_493) QZ_BUILT_COMMAND(Command_699) QZ_BUILT_COMMAND(Command_366)          \
  QZ_BUILT_COMMAND(Command_994) QZ_BUILT_COMMAND(Command_991) QZ_BUILT_COMMAND(Command_1009)         \
  QZ_BUILT_COMMAND(GetPlatformPropertiesCommand) QZ_BUILT_COMMAND(ShowNotificationCommand)           \
  QZ_BUILT_COMMAND(Command_716) QZ_BUILT_COMMAND(Command_433) QZ_BUILT_COMMAND(Command_434)          \
  QZ_BUILT_COMMAND(Command_488) QZ_BUILT_COMMAND(Command_1047) QZ_BUILT_COMMAND(Command_1052)         \
  QZ_BUILT_COMMAND(Command_1119) QZ_BUILT_COMMAND(Command_1120) QZ_BUILT_COMMAND(Command_190)         \
  QZ_BUILT_COMMAND(Command_705) QZ_BUILT_COMMAND(Command_676) QZ_BUILT_COMMAND(Command_903) QZ_BUILT_COMMAND(Command_309) \
  QZ_BUILT_COMMAND(Command_495) QZ_BUILT_COMMAND(Command_696) QZ_BUILT_COMMAND(Command_714)          \
  QZ_BUILT_COMMAND(Command_799)
