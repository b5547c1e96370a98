#pragma once
// Commands of hierarchical lists: lists and items made, read, changed, selected, sorted and
// deleted, by list number or through the form objects that show them; choice lists.
#define QZ_HIERARCHICAL_LIST_COMMANDS                                                                \
  QZ_BUILT_COMMAND(Command_375) QZ_BUILT_COMMAND(Command_376) QZ_BUILT_COMMAND(Command_377)          \
  QZ_BUILT_COMMAND(Command_378) QZ_BUILT_COMMAND(Command_379) QZ_BUILT_COMMAND(Command_380)          \
  QZ_BUILT_COMMAND(Command_381) QZ_BUILT_COMMAND(Command_382) QZ_BUILT_COMMAND(Command_383)          \
  QZ_BUILT_COMMAND(Command_384) QZ_BUILT_COMMAND(Command_385) QZ_BUILT_COMMAND(Command_386)          \
  QZ_BUILT_COMMAND(Command_387) QZ_BUILT_COMMAND(Command_391) QZ_BUILT_COMMAND(Command_621)          \
  QZ_BUILT_COMMAND(Command_624) QZ_BUILT_COMMAND(Command_625) QZ_BUILT_COMMAND(Command_626)          \
  QZ_BUILT_COMMAND(Command_629) QZ_BUILT_COMMAND(Command_630) QZ_BUILT_COMMAND(Command_631)          \
  QZ_BUILT_COMMAND(Command_632) QZ_BUILT_COMMAND(Command_633) QZ_BUILT_COMMAND(Command_950)          \
  QZ_BUILT_COMMAND(Command_951) QZ_BUILT_COMMAND(Command_952) QZ_BUILT_COMMAND(Command_953)          \
  QZ_BUILT_COMMAND(Command_954) QZ_BUILT_COMMAND(Command_957)                                        \
  QZ_BUILT_COMMAND(Command_985) QZ_BUILT_COMMAND(Command_986) QZ_BUILT_COMMAND(Command_1195)         \
  QZ_BUILT_COMMAND(Command_287) QZ_BUILT_COMMAND(Command_288)

class VQzDatabase;
// Gives the methods of a database's forms the native method "C_LOAD_LIST" (a choice list by name
// as a new list, its number).
void RegisterListNativeMethods(VQzDatabase& database);
