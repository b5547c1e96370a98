#pragma once
// Key pairs, encrypted BLOBs and certificate requests, through the security library.
#define QZ_SECURITY_COMMANDS                                                                         \
  QZ_BUILT_COMMAND(Command_688) QZ_BUILT_COMMAND(Command_689) QZ_BUILT_COMMAND(Command_690)          \
  QZ_BUILT_COMMAND(Command_691)
