#pragma once
// Small commands of no family.
#define QZ_SCRIPT_TEXT_COMMANDS QZ_BUILT_COMMAND(Command_519) QZ_BUILT_COMMAND(Command_520) QZ_BUILT_COMMAND(Command_715)
