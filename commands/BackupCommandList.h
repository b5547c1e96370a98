#pragma once
// Backup and restore: the journal chosen, a backup run and waited for, the last backup's and restore's information,
// an archive restored into a folder.
#define QZ_BACKUP_COMMANDS                                                                           \
  QZ_BUILT_COMMAND(Command_887) QZ_BUILT_COMMAND(Command_888) QZ_BUILT_COMMAND(Command_889)          \
  QZ_BUILT_COMMAND(Command_918) QZ_BUILT_COMMAND(Command_345) QZ_BUILT_COMMAND(Command_926)          \
  QZ_BUILT_COMMAND(Command_927) QZ_BUILT_COMMAND(Command_1312)
