#pragma once
// Commands that print: print options and printers, jobs, pages and margins, form areas, records
// through forms, labels, and break processing.
#define QZ_PRINT_COMMANDS                                                                            \
  QZ_BUILT_COMMAND(Command_39) QZ_BUILT_COMMAND(Command_303) QZ_BUILT_COMMAND(Command_302)           \
  QZ_BUILT_COMMAND(Command_101) QZ_BUILT_COMMAND(Command_97) QZ_BUILT_COMMAND(Command_5)             \
  QZ_BUILT_COMMAND(Command_708) QZ_BUILT_COMMAND(Command_709) QZ_BUILT_COMMAND(Command_733)          \
  QZ_BUILT_COMMAND(Command_734) QZ_BUILT_COMMAND(Command_785) QZ_BUILT_COMMAND(Command_787)          \
  QZ_BUILT_COMMAND(Command_788) QZ_BUILT_COMMAND(Command_789) QZ_BUILT_COMMAND(Command_6)            \
  QZ_BUILT_COMMAND(Command_106) QZ_BUILT_COMMAND(Command_364) QZ_BUILT_COMMAND(Command_1197)         \
  QZ_BUILT_COMMAND(Command_1198) QZ_BUILT_COMMAND(Command_702) QZ_BUILT_COMMAND(Command_703)         \
  QZ_BUILT_COMMAND(Command_710) QZ_BUILT_COMMAND(Command_711) QZ_BUILT_COMMAND(Command_275)          \
  QZ_BUILT_COMMAND(Command_995) QZ_BUILT_COMMAND(Command_996) QZ_BUILT_COMMAND(Command_299)          \
  QZ_BUILT_COMMAND(Command_1095)
