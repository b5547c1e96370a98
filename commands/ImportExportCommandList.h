#pragma once
// Commands of the import and export engine.
#define QZ_IMPORT_EXPORT_COMMANDS                                                                    \
  QZ_BUILT_COMMAND(Command_84) QZ_BUILT_COMMAND(Command_665) QZ_BUILT_COMMAND(Command_666)           \
  QZ_BUILT_COMMAND(Command_880) QZ_BUILT_COMMAND(Command_881)
