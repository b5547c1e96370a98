#pragma once
// Commands that open and close windows, show forms in them and end their entry.
#define QZ_FORM_WINDOW_COMMANDS                                                                      \
  QZ_BUILT_COMMAND(Command_40) QZ_BUILT_COMMAND(Command_269) QZ_BUILT_COMMAND(Command_270)           \
  QZ_BUILT_COMMAND(RejectCommand) QZ_BUILT_COMMAND(SetFormTimerCommand)           \
  QZ_BUILT_COMMAND(OpenFormWindowCommand) QZ_BUILT_COMMAND(OpenWindowCommand)                  \
  QZ_BUILT_COMMAND(CloseWindowCommand) \
  QZ_BUILT_COMMAND(Command_247) QZ_BUILT_COMMAND(Command_248) QZ_BUILT_COMMAND(Command_249)           \
  QZ_BUILT_COMMAND(Command_250) QZ_BUILT_COMMAND(Command_251) QZ_BUILT_COMMAND(GetCurrentPageCommand) \
  QZ_BUILT_COMMAND(SetFormResizingCommand) QZ_BUILT_COMMAND(GetFormHorizontalResizingCommand)          \
  QZ_BUILT_COMMAND(GetFormVerticalResizingCommand) QZ_BUILT_COMMAND(GetFormPropertiesCommand)
