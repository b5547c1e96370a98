#pragma once
// The database commands built so far, by family; each family's list is kept in its own header
// so that the families grow apart.
#include "commands/RecordStateCommandList.h"
#include "commands/StatisticsCommandList.h"
#include "commands/QueryCommandList.h"
#include "commands/RecordCommandList.h"
#include "commands/RecordTransferCommandList.h"

#define QZ_DATABASE_COMMANDS                                                                         \
  QZ_RECORD_STATE_COMMANDS QZ_STATISTICS_COMMANDS QZ_QUERY_COMMANDS QZ_RECORD_COMMANDS              \
  QZ_RECORD_TRANSFER_COMMANDS
