#pragma once
// Commands that tell a method about the form event it runs for and act on the entry of its form:
// phases, masks, keys, the focus and the selection, drags, and input posted as a user gives it.
#define QZ_FORM_EVENT_COMMANDS                                                                       \
  QZ_BUILT_COMMAND(GetFormEventCommand) QZ_BUILT_COMMAND(FormEventPhaseCommand)                      \
  QZ_BUILT_COMMAND(FilterEventCommand) QZ_BUILT_COMMAND(SetKeystrokeCommand)                         \
  QZ_BUILT_COMMAND(GetKeystrokeCommand) QZ_BUILT_COMMAND(GetEventMaskCommand)                        \
  QZ_BUILT_COMMAND(SetEventMaskCommand) QZ_BUILT_COMMAND(GetDragSourceCommand)                       \
  QZ_BUILT_COMMAND(GetDropPositionCommand) QZ_BUILT_COMMAND(SetDragIconCommand)                      \
  QZ_BUILT_COMMAND(Command_543) QZ_BUILT_COMMAND(Command_544) QZ_BUILT_COMMAND(Command_545)          \
  QZ_BUILT_COMMAND(Command_546) QZ_BUILT_COMMAND(Command_547) QZ_BUILT_COMMAND(Command_712)          \
  QZ_BUILT_COMMAND(Command_713) QZ_BUILT_COMMAND(Command_465) QZ_BUILT_COMMAND(Command_466)          \
  QZ_BUILT_COMMAND(Command_467) QZ_BUILT_COMMAND(Command_468) QZ_BUILT_COMMAND(Command_469)          \
  QZ_BUILT_COMMAND(Command_470)                                                                      \
  QZ_BUILT_COMMAND(GotoObjectCommand) QZ_BUILT_COMMAND(GotoObjectElementCommand)                     \
  QZ_BUILT_COMMAND(GetHighlightCommand) QZ_BUILT_COMMAND(HighlightTextCommand)                       \
  QZ_BUILT_COMMAND(RedrawCommand) QZ_BUILT_COMMAND(GetFocusObjectPointerCommand)                     \
  QZ_BUILT_COMMAND(GetEditedTextCommand) QZ_BUILT_COMMAND(Command_1092) QZ_BUILT_COMMAND(Command_1093)   \
  QZ_BUILT_COMMAND(Command_1094) QZ_BUILT_COMMAND(Command_1115) QZ_BUILT_COMMAND(Command_1116)            \
  QZ_BUILT_COMMAND(Command_1136) QZ_BUILT_COMMAND(SendOutsideCallCommand) QZ_BUILT_COMMAND(IgnoredCommand) \
  QZ_BUILT_COMMAND(Command_636)
