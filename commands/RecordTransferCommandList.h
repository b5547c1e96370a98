#pragma once
// Commands of records sent and received over the communication channel, and of the channel.
#define QZ_RECORD_TRANSFER_COMMANDS                                                                  \
  QZ_BUILT_COMMAND(SetChannelCommand) QZ_BUILT_COMMAND(SendRecordCommand)                           \
  QZ_BUILT_COMMAND(ReceiveRecordCommand)
