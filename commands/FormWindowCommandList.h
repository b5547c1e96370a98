#pragma once
// Commands that open and close windows, show forms in them and end their entry; the process's
// printing form; graphs drawn into pictures.
#define QZ_FORM_WINDOW_COMMANDS                                                                      \
  QZ_BUILT_COMMAND(Command_40) QZ_BUILT_COMMAND(Command_269) QZ_BUILT_COMMAND(Command_270)           \
  QZ_BUILT_COMMAND(RejectCommand) QZ_BUILT_COMMAND(SetFormTimerCommand)           \
  QZ_BUILT_COMMAND(OpenFormWindowCommand) QZ_BUILT_COMMAND(OpenWindowCommand)                  \
  QZ_BUILT_COMMAND(CloseWindowCommand) \
  QZ_BUILT_COMMAND(Command_247) QZ_BUILT_COMMAND(Command_248) QZ_BUILT_COMMAND(Command_249)           \
  QZ_BUILT_COMMAND(Command_250) QZ_BUILT_COMMAND(Command_251) QZ_BUILT_COMMAND(GetCurrentPageCommand) \
  QZ_BUILT_COMMAND(SetFormResizingCommand) QZ_BUILT_COMMAND(GetFormHorizontalResizingCommand)          \
  QZ_BUILT_COMMAND(GetFormVerticalResizingCommand) QZ_BUILT_COMMAND(GetFormPropertiesCommand)         \
  QZ_BUILT_COMMAND(Command_213) QZ_BUILT_COMMAND(Command_450) QZ_BUILT_COMMAND(Command_435)           \
  QZ_BUILT_COMMAND(Command_436) QZ_BUILT_COMMAND(Command_442) QZ_BUILT_COMMAND(Command_447)           \
  QZ_BUILT_COMMAND(Command_448) QZ_BUILT_COMMAND(Command_449) QZ_BUILT_COMMAND(Command_443)           \
  QZ_BUILT_COMMAND(Command_444) QZ_BUILT_COMMAND(Command_445) QZ_BUILT_COMMAND(Command_446)           \
  QZ_BUILT_COMMAND(Command_453) QZ_BUILT_COMMAND(Command_454) QZ_BUILT_COMMAND(Command_456)           \
  QZ_BUILT_COMMAND(Command_827) QZ_BUILT_COMMAND(Command_890) QZ_BUILT_COMMAND(SetFormSizeCommand)   \
  QZ_BUILT_COMMAND(GetFormWindowSizeCommand) QZ_BUILT_COMMAND(PostContainerEventCommand)              \
  QZ_BUILT_COMMAND(GetTableFormNamesCommand) QZ_BUILT_COMMAND(Command_627) QZ_BUILT_COMMAND(Command_1298) \
  QZ_BUILT_COMMAND(Command_898) QZ_BUILT_COMMAND(Command_969) QZ_BUILT_COMMAND(Command_88)            \
  QZ_BUILT_COMMAND(Command_160) QZ_BUILT_COMMAND(Command_161) QZ_BUILT_COMMAND(GetFormPictureCommand) \
  QZ_BUILT_COMMAND(GetScreenSizeCommand) QZ_BUILT_COMMAND(Command_437) QZ_BUILT_COMMAND(Command_438)   \
  QZ_BUILT_COMMAND(Command_439) QZ_BUILT_COMMAND(Command_440) QZ_BUILT_COMMAND(Command_441)           \
  QZ_BUILT_COMMAND(Command_537) QZ_BUILT_COMMAND(Command_105) QZ_BUILT_COMMAND(Command_452) \
  QZ_BUILT_COMMAND(Command_148) QZ_BUILT_COMMAND(Command_1103) QZ_BUILT_COMMAND(Command_1299) \
  QZ_BUILT_COMMAND(Command_169) QZ_BUILT_COMMAND(Command_298)
