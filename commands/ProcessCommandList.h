#pragma once
// Commands that start language processes, name them, delay, pause, hide and show them, read
// their properties, move variables between them, and the semaphores they share; and the
// programs of the system they start.
#define QZ_PROCESS_COMMANDS                                                                          \
  QZ_BUILT_COMMAND(Command_317) QZ_BUILT_COMMAND(Command_322) QZ_BUILT_COMMAND(Command_323)          \
  QZ_BUILT_COMMAND(Command_330) QZ_BUILT_COMMAND(Command_372) QZ_BUILT_COMMAND(Command_319)          \
  QZ_BUILT_COMMAND(Command_320) QZ_BUILT_COMMAND(Command_324) QZ_BUILT_COMMAND(Command_325)          \
  QZ_BUILT_COMMAND(Command_326) QZ_BUILT_COMMAND(Command_327) QZ_BUILT_COMMAND(Command_335)          \
  QZ_BUILT_COMMAND(Command_336) QZ_BUILT_COMMAND(Command_342) QZ_BUILT_COMMAND(Command_343)          \
  QZ_BUILT_COMMAND(Command_370)                                                                      \
  QZ_BUILT_COMMAND(Command_371) QZ_BUILT_COMMAND(Command_373) QZ_BUILT_COMMAND(Command_672)          \
  QZ_BUILT_COMMAND(Command_143) QZ_BUILT_COMMAND(Command_144) QZ_BUILT_COMMAND(Command_652)          \
  QZ_BUILT_COMMAND(Command_811) QZ_BUILT_COMMAND(Command_812)          \
  QZ_BUILT_COMMAND(Command_648) QZ_BUILT_COMMAND(Command_649) QZ_BUILT_COMMAND(Command_650)          \
  QZ_BUILT_COMMAND(Command_651)
