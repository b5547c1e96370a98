#pragma once
// Commands of BLOBs: sizes, numbers, reals, texts and values packed in either byte order,
// hierarchical lists, byte ranges copied, inserted and deleted, and compression.
#define QZ_BLOB_COMMANDS                                                                             \
  QZ_BUILT_COMMAND(Command_605) QZ_BUILT_COMMAND(Command_606) QZ_BUILT_COMMAND(Command_548)          \
  QZ_BUILT_COMMAND(Command_549) QZ_BUILT_COMMAND(Command_550) QZ_BUILT_COMMAND(Command_551)          \
  QZ_BUILT_COMMAND(Command_552) QZ_BUILT_COMMAND(Command_553) QZ_BUILT_COMMAND(Command_554)          \
  QZ_BUILT_COMMAND(Command_555) QZ_BUILT_COMMAND(Command_532) QZ_BUILT_COMMAND(Command_533)          \
  QZ_BUILT_COMMAND(Command_558) QZ_BUILT_COMMAND(Command_559) QZ_BUILT_COMMAND(Command_560)          \
  QZ_BUILT_COMMAND(Command_534) QZ_BUILT_COMMAND(Command_535) QZ_BUILT_COMMAND(Command_536)          \
  QZ_BUILT_COMMAND(Command_556) QZ_BUILT_COMMAND(Command_557)
