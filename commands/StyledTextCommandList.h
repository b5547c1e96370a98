#pragma once
// Styled text outside the form objects: a text broken into the lines an area would show; the
// references (expressions and links) inside styled text; the database's style sheets; the font
// and colour panels for the area being edited.
#define QZ_STYLED_TEXT_COMMANDS                                                                           \
  QZ_BUILT_COMMAND(TextToLinesCommand) QZ_BUILT_COMMAND(Command_1280) QZ_BUILT_COMMAND(InsertExpressionCommand) \
  QZ_BUILT_COMMAND(FreezeExpressionsCommand) QZ_BUILT_COMMAND(ComputeExpressionsCommand)                      \
  QZ_BUILT_COMMAND(GetExpressionCommand) QZ_BUILT_COMMAND(GetUrlCommand) QZ_BUILT_COMMAND(GetContentTypeCommand) \
  QZ_BUILT_COMMAND(SetTextOptionsCommand) QZ_BUILT_COMMAND(GetTextOptionsCommand)                            \
  QZ_BUILT_COMMAND(GetStyleSheetNamesCommand) QZ_BUILT_COMMAND(GetStyleSheetInfoCommand)                    \
  QZ_BUILT_COMMAND(Command_1303) QZ_BUILT_COMMAND(Command_1304)
