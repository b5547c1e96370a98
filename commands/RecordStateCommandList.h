#pragma once
// Commands of record state, structure information, default table, table and field references and titles.
#define QZ_RECORD_STATE_COMMANDS
