#pragma once
// What users' formulas may call, and the users' own copies of forms.
#define QZ_USER_FORMULA_COMMANDS                                                                     \
  QZ_BUILT_COMMAND(Command_805) QZ_BUILT_COMMAND(Command_908) QZ_BUILT_COMMAND(Command_808)          \
  QZ_BUILT_COMMAND(Command_809) QZ_BUILT_COMMAND(Command_806) QZ_BUILT_COMMAND(Command_807)
