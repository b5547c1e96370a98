#pragma once
// Small commands of the language: clocks, the OK variable, text tests and in-place appends,
// regular expressions, scripts, keywords, method paths and the running form objects.
#define QZ_LANGUAGE_COMMANDS                                                                         \
  QZ_BUILT_COMMAND(Command_458) QZ_BUILT_COMMAND(Command_459) QZ_BUILT_COMMAND(Command_871)         \
  QZ_BUILT_COMMAND(Command_968) QZ_BUILT_COMMAND(DoAppendToText) QZ_BUILT_COMMAND(DoMatchRegex)  \
  QZ_BUILT_COMMAND(Command_1057) QZ_BUILT_COMMAND(DoLegacyTextTransform)                            \
  QZ_BUILT_COMMAND(DoTextKeywords) QZ_BUILT_COMMAND(DoPictureKeywords)                              \
  QZ_BUILT_COMMAND(DoSetMethodCodeMode) QZ_BUILT_COMMAND(DoMethodPath) QZ_BUILT_COMMAND(DoObjectName) \
  QZ_BUILT_COMMAND(DoObjectPointer) QZ_BUILT_COMMAND(DoExecuteMethodInSubform)                      \
  QZ_BUILT_COMMAND(Command_463) QZ_BUILT_COMMAND(Command_464)
