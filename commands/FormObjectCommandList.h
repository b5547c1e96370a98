#pragma once
// Commands that read and change the properties of the objects of a method's form.
#define QZ_FORM_OBJECT_COMMANDS                                                                     \
  /* appearance and text */                                                                          \
  QZ_BUILT_COMMAND(Command_164) QZ_BUILT_COMMAND(Command_165) QZ_BUILT_COMMAND(Command_194)          \
  QZ_BUILT_COMMAND(Command_235) QZ_BUILT_COMMAND(Command_707) QZ_BUILT_COMMAND(Command_1188)         \
  QZ_BUILT_COMMAND(Command_894) QZ_BUILT_COMMAND(Command_93)                                         \
  QZ_BUILT_COMMAND(GetObjectVisibleCommand) QZ_BUILT_COMMAND(GetObjectEnterableCommand)              \
  QZ_BUILT_COMMAND(GetObjectTitleCommand) QZ_BUILT_COMMAND(GetObjectFontCommand)                     \
  QZ_BUILT_COMMAND(GetObjectFontSizeCommand) QZ_BUILT_COMMAND(GetObjectFontStyleCommand)             \
  QZ_BUILT_COMMAND(GetObjectFormatCommand) QZ_BUILT_COMMAND(GetObjectColorsCommand)                  \
  QZ_BUILT_COMMAND(GetObjectTypeCommand) QZ_BUILT_COMMAND(SetObjectAlignmentCommand)                 \
  QZ_BUILT_COMMAND(GetObjectAlignmentCommand) QZ_BUILT_COMMAND(SetObjectOrientationCommand)          \
  QZ_BUILT_COMMAND(GetObjectOrientationCommand) QZ_BUILT_COMMAND(SetObjectPlaceholderCommand)        \
  QZ_BUILT_COMMAND(GetObjectPlaceholderCommand) QZ_BUILT_COMMAND(SetObjectHelpTipCommand)            \
  QZ_BUILT_COMMAND(GetObjectHelpTipCommand) QZ_BUILT_COMMAND(SetObjectStyleCodeCommand)              \
  QZ_BUILT_COMMAND(GetObjectStyleCodeCommand) QZ_BUILT_COMMAND(SetObjectFocusRingHiddenCommand)      \
  QZ_BUILT_COMMAND(GetObjectFocusRingHiddenCommand) QZ_BUILT_COMMAND(SetObjectEnableControlCommand)  \
  QZ_BUILT_COMMAND(GetObjectEnableControlCommand) QZ_BUILT_COMMAND(SetObjectStyleSheetCommand)       \
  QZ_BUILT_COMMAND(GetObjectStyleSheetCommand) QZ_BUILT_COMMAND(SetObjectEditOptionCommand)          \
  QZ_BUILT_COMMAND(GetObjectEditOptionCommand) QZ_BUILT_COMMAND(SetObjectAuxFlagCommand)             \
  QZ_BUILT_COMMAND(GetObjectAuxFlagCommand) QZ_BUILT_COMMAND(GetObjectFlag83Command)                 \
  /* behaviour and value */                                                                          \
  QZ_BUILT_COMMAND(SetObjectListByNameCommand) QZ_BUILT_COMMAND(GetObjectListNameCommand)            \
  QZ_BUILT_COMMAND(SetObjectListByReferenceCommand) QZ_BUILT_COMMAND(GetObjectListReferenceCommand)  \
  QZ_BUILT_COMMAND(SetObjectBoundCommand) QZ_BUILT_COMMAND(GetObjectBoundCommand)                    \
  QZ_BUILT_COMMAND(SetIndicatorModeCommand) QZ_BUILT_COMMAND(GetIndicatorModeCommand)                \
  QZ_BUILT_COMMAND(SetObjectAuxOptionCommand) QZ_BUILT_COMMAND(GetObjectAuxOptionCommand)            \
  QZ_BUILT_COMMAND(SetObjectMultilineCommand) QZ_BUILT_COMMAND(GetObjectMultilineCommand)            \
  QZ_BUILT_COMMAND(SetObjectScrollbarsCommand) QZ_BUILT_COMMAND(GetObjectScrollbarsCommand)          \
  QZ_BUILT_COMMAND(SetObjectScrollPositionCommand) QZ_BUILT_COMMAND(GetObjectScrollPositionCommand)  \
  QZ_BUILT_COMMAND(SetObjectResizingCommand) QZ_BUILT_COMMAND(GetObjectResizingCommand)              \
  QZ_BUILT_COMMAND(SetObjectDragOptionsCommand) QZ_BUILT_COMMAND(GetObjectDragOptionsCommand)        \
  QZ_BUILT_COMMAND(SetObjectSpellcheckCommand) QZ_BUILT_COMMAND(GetObjectSpellcheckCommand)          \
  QZ_BUILT_COMMAND(SetObjectKeyboardLayoutCommand) QZ_BUILT_COMMAND(GetObjectKeyboardLayoutCommand)  \
  QZ_BUILT_COMMAND(SetObjectShortcutCommand) QZ_BUILT_COMMAND(GetObjectShortcutCommand)              \
  QZ_BUILT_COMMAND(SetObjectDataSourceCommand) QZ_BUILT_COMMAND(GetObjectDataSourceCommand)          \
  QZ_BUILT_COMMAND(SetSubformCommand) QZ_BUILT_COMMAND(GetSubformCommand)                            \
  QZ_BUILT_COMMAND(SetButtonVariableEnabledCommand)                                                  \
  /* geometry */                                                                                     \
  QZ_BUILT_COMMAND(Command_663) QZ_BUILT_COMMAND(Command_664)                                        \
  QZ_BUILT_COMMAND(SetObjectCoordinatesCommand) QZ_BUILT_COMMAND(GetObjectBestSizeCommand)           \
  QZ_BUILT_COMMAND(DuplicateObjectCommand)
