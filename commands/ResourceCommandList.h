#pragma once
// Commands of the databases' picture library.
#define QZ_RESOURCE_COMMANDS                                                                         \
  QZ_BUILT_COMMAND(Command_564) QZ_BUILT_COMMAND(Command_565)          \
  QZ_BUILT_COMMAND(Command_566) QZ_BUILT_COMMAND(Command_567)
