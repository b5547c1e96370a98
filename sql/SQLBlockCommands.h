#pragma once
// The commands around SQL blocks and the SQL server: beginning and ending a block (948, 949),
// starting and stopping the SQL server (962, 963), the SQL server's document (1089). Each sets OK.
#include "platform/fundus/VString.h"

struct CommandCall;

// Command 948: a block begun inside another is refused ('SQLS' 1427) and marked, so that its
// statements do not run.
void PrepareSQLBlock(const CommandCall& call);
// Command 949: the block's session on the SQL server is closed and the block session goes; the
// end of a refused inner block only clears its mark, leaving the outer block open.
void EndSQLBlock(const CommandCall& call);
// Commands 962 and 963.
void StartSQLServer(const CommandCall& call);
void StopSQLServer(const CommandCall& call);
// Command 1089: the document's statements run on the process's data, as the current user when
// access rights are asked for; a failure is reported with the engine's message.
void RunSQLServerDocument(const CommandCall& call, const nexa::VString& path, nexa::sLONG operation,
                          bool useAccessRights);
