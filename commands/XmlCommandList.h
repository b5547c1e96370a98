#pragma once
// The XML commands: DOM documents through element references, parsing and writing, values as
// XML text, Base64, and XSLT; PHP scripts and functions run with values.
#define QZ_XML_COMMANDS                                                                              \
  QZ_BUILT_COMMAND(Command_719) QZ_BUILT_COMMAND(Command_720) QZ_BUILT_COMMAND(Command_721)          \
  QZ_BUILT_COMMAND(Command_722) QZ_BUILT_COMMAND(Command_723) QZ_BUILT_COMMAND(Command_724)          \
  QZ_BUILT_COMMAND(Command_725) QZ_BUILT_COMMAND(Command_726) QZ_BUILT_COMMAND(Command_727)          \
  QZ_BUILT_COMMAND(Command_728) QZ_BUILT_COMMAND(Command_729) QZ_BUILT_COMMAND(Command_730)          \
  QZ_BUILT_COMMAND(Command_731) QZ_BUILT_COMMAND(Command_732) QZ_BUILT_COMMAND(Command_859)          \
  QZ_BUILT_COMMAND(Command_861) QZ_BUILT_COMMAND(Command_862) QZ_BUILT_COMMAND(Command_863)          \
  QZ_BUILT_COMMAND(Command_864) QZ_BUILT_COMMAND(Command_865) QZ_BUILT_COMMAND(Command_866)          \
  QZ_BUILT_COMMAND(Command_867) QZ_BUILT_COMMAND(Command_868) QZ_BUILT_COMMAND(Command_869)          \
  QZ_BUILT_COMMAND(Command_923) QZ_BUILT_COMMAND(Command_924) QZ_BUILT_COMMAND(Command_925)          \
  QZ_BUILT_COMMAND(Command_1010) QZ_BUILT_COMMAND(Command_1053) QZ_BUILT_COMMAND(Command_1080)       \
  QZ_BUILT_COMMAND(Command_1081) QZ_BUILT_COMMAND(Command_1084) QZ_BUILT_COMMAND(Command_1088)       \
  QZ_BUILT_COMMAND(Command_1091) QZ_BUILT_COMMAND(Command_895) QZ_BUILT_COMMAND(XsltApplyTransformationCommand) \
  QZ_BUILT_COMMAND(XsltSetParameterCommand)                                                          \
  QZ_BUILT_COMMAND(Command_884)                                                                      \
  /* event reading and writing, options */                                                           \
  QZ_BUILT_COMMAND(Command_851) QZ_BUILT_COMMAND(Command_852) QZ_BUILT_COMMAND(Command_853)          \
  QZ_BUILT_COMMAND(Command_854) QZ_BUILT_COMMAND(Command_855) QZ_BUILT_COMMAND(Command_856)          \
  QZ_BUILT_COMMAND(Command_857) QZ_BUILT_COMMAND(Command_858) QZ_BUILT_COMMAND(Command_860)          \
  QZ_BUILT_COMMAND(Command_873) QZ_BUILT_COMMAND(Command_1090) QZ_BUILT_COMMAND(Command_1096)        \
  QZ_BUILT_COMMAND(Command_1082) QZ_BUILT_COMMAND(Command_1083) QZ_BUILT_COMMAND(Command_1097)       \
  /* PHP */                                                                                          \
  QZ_BUILT_COMMAND(Command_1058) QZ_BUILT_COMMAND(Command_1059) QZ_BUILT_COMMAND(Command_1060)       \
  QZ_BUILT_COMMAND(Command_1061)
