#pragma once
// Users and groups: the current user, passwords, properties, lists, membership, export and
// import of the users and groups, the access to plug-ins.
#define QZ_USER_COMMANDS                                                                             \
  QZ_BUILT_COMMAND(Command_182) QZ_BUILT_COMMAND(Command_186) QZ_BUILT_COMMAND(Command_289)          \
  QZ_BUILT_COMMAND(Command_338) QZ_BUILT_COMMAND(Command_609) QZ_BUILT_COMMAND(Command_610)          \
  QZ_BUILT_COMMAND(Command_611) QZ_BUILT_COMMAND(Command_612) QZ_BUILT_COMMAND(Command_613)          \
  QZ_BUILT_COMMAND(Command_614) QZ_BUILT_COMMAND(Command_615) QZ_BUILT_COMMAND(Command_616)          \
  QZ_BUILT_COMMAND(Command_638) QZ_BUILT_COMMAND(Command_826) QZ_BUILT_COMMAND(Command_849)          \
  QZ_BUILT_COMMAND(Command_850) QZ_BUILT_COMMAND(Command_281) QZ_BUILT_COMMAND(Command_637)          \
  QZ_BUILT_COMMAND(Command_845) QZ_BUILT_COMMAND(Command_846) QZ_BUILT_COMMAND(Command_847)

// Command 281 runs the toolbox through the runner the toolbox installs; without one it only
// sets OK.
void SetEditAccessRunner(void (*runner)());
