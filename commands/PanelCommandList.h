#pragma once
// Commands that show the system's panels.
#define QZ_PANEL_COMMANDS QZ_BUILT_COMMAND(Command_956)
