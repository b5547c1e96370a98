#pragma once
// The command implementations built so far. Each is listed once in QZ_BUILT_COMMANDS, which
// binds it to its handler name in the command table.
#include "language/interpreter/CommandCall.h"
#include "commands/DatabaseCommandLists.h"
#include "commands/WebCommandList.h"
#include "commands/SQLCommandList.h"
#include "commands/ODBCCommandList.h"
#include "commands/DocumentCommandLists.h"
#include "commands/LanguageCommandList.h"
#include "commands/SelectionCommandList.h"
#include "commands/FormEventCommandList.h"
#include "commands/FormWindowCommandList.h"
#include "commands/XmlCommandList.h"
#include "commands/ProcessCommandList.h"
#include "commands/PanelCommandList.h"
#include "commands/SecurityCommandList.h"
#include "commands/SetCommandList.h"
#include "commands/SpellCommandList.h"
#include "commands/PictureCommandList.h"
#include "commands/StyledTextCommandList.h"
#include "commands/MenuCommandList.h"
#include "commands/FormObjectCommandList.h"
#include "commands/SystemServiceCommandList.h"
#include "commands/BackupCommandList.h"
#include "commands/DataToolCommandList.h"
#include "commands/HTTPClientCommandList.h"
#include "commands/ChannelCommandList.h"
#include "commands/UserFormulaCommandList.h"
#include "commands/HierarchicalListCommandList.h"
#include "commands/ListBoxCommandList.h"
#include "commands/ResourceCommandList.h"
#include "commands/LegacyResourceCommandList.h"
#include "commands/UserCommandList.h"
#include "commands/MethodPathCommandList.h"
#include "commands/WebAreaCommandList.h"
#include "commands/PrintCommandList.h"
#include "commands/QuickReportCommandList.h"

#define QZ_BUILT_COMMANDS                                                                            \
  /* numbers */                                                                                      \
  QZ_BUILT_COMMAND(DoRealFunction) QZ_BUILT_COMMAND(DoMathFunction) QZ_BUILT_COMMAND(DoSquareRoot)   \
  QZ_BUILT_COMMAND(DoNum) QZ_BUILT_COMMAND(DoString) QZ_BUILT_COMMAND(DoNot) QZ_BUILT_COMMAND(DoRandom)\
  QZ_BUILT_COMMAND(DoSetRealTolerance)                                                               \
  /* dates and times */                                                                              \
  QZ_BUILT_COMMAND(DoDatePart) QZ_BUILT_COMMAND(DoAddToDate) QZ_BUILT_COMMAND(DoCurrentDate)         \
  QZ_BUILT_COMMAND(DoCurrentTime) QZ_BUILT_COMMAND(DoDateFromText) QZ_BUILT_COMMAND(DoTimeFromValue) \
  QZ_BUILT_COMMAND(DoTimeString) QZ_BUILT_COMMAND(DoSetDefaultCentury)                               \
  QZ_BUILT_COMMAND(DoTickcount) QZ_BUILT_COMMAND(DoMilliseconds)                                     \
  /* text */                                                                                         \
  QZ_BUILT_COMMAND(DoSubstring) QZ_BUILT_COMMAND(DoChangeCase) QZ_BUILT_COMMAND(DoPosition)          \
  QZ_BUILT_COMMAND(DoLength) QZ_BUILT_COMMAND(DoCharacter) QZ_BUILT_COMMAND(DoCharacterCode)         \
  QZ_BUILT_COMMAND(DoInsertText) QZ_BUILT_COMMAND(DoDeleteText) QZ_BUILT_COMMAND(DoReplaceText)      \
  QZ_BUILT_COMMAND(DoOverwriteText)                                                                  \
  /* arrays */                                                                                       \
  QZ_BUILT_COMMAND(DoDeclareArray) QZ_BUILT_COMMAND(DoArraySize) QZ_BUILT_COMMAND(DoInsertOrDeleteElements)\
  QZ_BUILT_COMMAND(DoAppendToArray) QZ_BUILT_COMMAND(DoFindInArray) QZ_BUILT_COMMAND(DoSortArray)    \
  QZ_BUILT_COMMAND(DoCopyArray) QZ_BUILT_COMMAND(DoMultiSortArray)                                   \
  /* JSON */                                                                                         \
  QZ_BUILT_COMMAND(JsonStringifyCommand) QZ_BUILT_COMMAND(JsonParseCommand)                          \
  QZ_BUILT_COMMAND(JsonParseArrayCommand) QZ_BUILT_COMMAND(JsonStringifyArrayCommand)                \
  QZ_BUILT_COMMAND(GetObjectPropertyCommand) QZ_BUILT_COMMAND(GetObjectPropertyArrayCommand)         \
  QZ_BUILT_COMMAND(GetObjectPropertyTypeCommand) QZ_BUILT_COMMAND(IsObjectDefinedCommand)            \
  QZ_BUILT_COMMAND(IsObjectEmptyCommand) QZ_BUILT_COMMAND(GetObjectPropertyNamesCommand)             \
  QZ_BUILT_COMMAND(SetObjectPropertiesCommand) QZ_BUILT_COMMAND(SetObjectPropertyNullCommand)        \
  QZ_BUILT_COMMAND(SetObjectPropertyArrayCommand) QZ_BUILT_COMMAND(RemoveObjectPropertyCommand)      \
  QZ_BUILT_COMMAND(CopyObjectCommand)                                                                \
  /* conversions */                                                                                  \
  QZ_BUILT_COMMAND(DoConvertFromText) QZ_BUILT_COMMAND(DoConvertToText) QZ_BUILT_COMMAND(DoGenerateUUID)\
  /* variables and pointers */                                                                       \
  QZ_BUILT_COMMAND(DoCountParameters) QZ_BUILT_COMMAND(DoIsUndefined) QZ_BUILT_COMMAND(DoIsVariablePointer)\
  QZ_BUILT_COMMAND(DoIsNilPointer) QZ_BUILT_COMMAND(DoValueType) QZ_BUILT_COMMAND(DoPointerFromName) \
  QZ_BUILT_COMMAND(DoClearVariable) QZ_BUILT_COMMAND(DoResolvePointer)                               \
  QZ_BUILT_COMMAND(DoDeclareVariables)                                                               \
  /* execution and assertions */                                                                     \
  QZ_BUILT_COMMAND(DoSetErrorMethod) QZ_BUILT_COMMAND(DoGetErrorMethod) QZ_BUILT_COMMAND(DoAssert)   \
  QZ_BUILT_COMMAND(DoAsserted) QZ_BUILT_COMMAND(DoGetAssertEnabled) QZ_BUILT_COMMAND(DoSetAssertEnabled)\
  QZ_BUILT_COMMAND(DoChoose) QZ_BUILT_COMMAND(DoExecuteMethod) QZ_BUILT_COMMAND(DoExecuteFormula) QZ_BUILT_COMMAND(DoCommandName)\
  QZ_BUILT_COMMAND(DoCurrentMethodName) QZ_BUILT_COMMAND(DoGetLastErrorStack)                        \
  /* alerts */                                                                                       \
  QZ_BUILT_COMMAND(RunAlertCommand) QZ_BUILT_COMMAND(RunConfirmCommand) QZ_BUILT_COMMAND(SelectDocumentCommand)\
  QZ_BUILT_COMMAND(Command_163)                                                                      \
  /* database parameters */                                                                          \
  QZ_BUILT_COMMAND(Command_642)                                                                      \
  QZ_DATABASE_COMMANDS                                                                               \
  QZ_SQL_COMMANDS                                                                                    \
  QZ_ODBC_COMMANDS                                                                                   \
  QZ_DOCUMENT_COMMANDS                                                                               \
  QZ_WEB_COMMANDS                                                                                    \
  QZ_LANGUAGE_COMMANDS                                                                               \
  QZ_FORM_EVENT_COMMANDS                                                                             \
  QZ_FORM_WINDOW_COMMANDS                                                                            \
  QZ_SELECTION_COMMANDS                                                                              \
  QZ_XML_COMMANDS                                                                                    \
  QZ_PROCESS_COMMANDS                                                                                \
  QZ_PANEL_COMMANDS                                                                                  \
  QZ_SECURITY_COMMANDS                                                                               \
  QZ_SET_COMMANDS                                                                                    \
  QZ_SPELL_COMMANDS                                                                                  \
  QZ_PICTURE_COMMANDS                                                                                \
  QZ_STYLED_TEXT_COMMANDS                                                                            \
  QZ_MENU_COMMANDS                                                                                   \
  QZ_FORM_OBJECT_COMMANDS                                                                            \
  QZ_SYSTEM_SERVICE_COMMANDS                                                                         \
  QZ_BACKUP_COMMANDS                                                                                 \
  QZ_DATA_TOOL_COMMANDS                                                                              \
  QZ_HTTP_CLIENT_COMMANDS                                                                            \
  QZ_CHANNEL_COMMANDS                                                                                \
  QZ_USER_FORMULA_COMMANDS                                                                           \
  QZ_HIERARCHICAL_LIST_COMMANDS                                                                      \
  QZ_LISTBOX_COMMANDS                                                                                \
  QZ_RESOURCE_COMMANDS                                                                               \
  QZ_LEGACY_RESOURCE_COMMANDS                                                                        \
  QZ_USER_COMMANDS                                                                                   \
  QZ_METHOD_PATH_COMMANDS                                                                            \
  QZ_WEB_AREA_COMMANDS                                                                               \
  QZ_PRINT_COMMANDS                                                                                  \
  QZ_QUICK_REPORT_COMMANDS

#define QZ_BUILT_COMMAND(name) void name(CommandCall& call, nexa::sLONG selector);
QZ_BUILT_COMMANDS
#undef QZ_BUILT_COMMAND

// Inline actions of the dispatcher.
bool IsInlineCommandBuilt(nexa::sLONG command);
void RunInlineCommand(CommandCall& call);
