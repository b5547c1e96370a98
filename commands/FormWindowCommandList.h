#pragma once
// Commands that show forms in windows and end their entry.
#define QZ_FORM_WINDOW_COMMANDS                                                                      \
  QZ_BUILT_COMMAND(Command_40) QZ_BUILT_COMMAND(Command_269) QZ_BUILT_COMMAND(Command_270)           \
  QZ_BUILT_COMMAND(RejectCommand) QZ_BUILT_COMMAND(SetFormTimerCommand)           \
  QZ_BUILT_COMMAND(OpenFormWindowCommand)
