#pragma once
// Commands of legacy resource files: opening, creating and closing them, and reading and writing
// their pictures, icons, texts, strings, string lists, raw data, names and attributes.
#define QZ_LEGACY_RESOURCE_COMMANDS                                                                  \
  QZ_BUILT_COMMAND(Command_496) QZ_BUILT_COMMAND(Command_498) QZ_BUILT_COMMAND(Command_499)          \
  QZ_BUILT_COMMAND(Command_500) QZ_BUILT_COMMAND(Command_501) QZ_BUILT_COMMAND(Command_502)          \
  QZ_BUILT_COMMAND(Command_503) QZ_BUILT_COMMAND(Command_504) QZ_BUILT_COMMAND(Command_505)          \
  QZ_BUILT_COMMAND(Command_506) QZ_BUILT_COMMAND(Command_507) QZ_BUILT_COMMAND(Command_508)          \
  QZ_BUILT_COMMAND(Command_509) QZ_BUILT_COMMAND(Command_510) QZ_BUILT_COMMAND(Command_511) QZ_BUILT_COMMAND(Command_512)          \
  QZ_BUILT_COMMAND(Command_513) QZ_BUILT_COMMAND(Command_514) QZ_BUILT_COMMAND(Command_515)          \
  QZ_BUILT_COMMAND(Command_516) QZ_BUILT_COMMAND(Command_517)
