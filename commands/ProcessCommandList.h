#pragma once
// Commands that start processes and make them wait.
#define QZ_PROCESS_COMMANDS QZ_BUILT_COMMAND(Command_317) QZ_BUILT_COMMAND(Command_322) QZ_BUILT_COMMAND(Command_323)
