#pragma once
// What users' formulas may call.
#define QZ_USER_FORMULA_COMMANDS QZ_BUILT_COMMAND(Command_805) QZ_BUILT_COMMAND(Command_908)
