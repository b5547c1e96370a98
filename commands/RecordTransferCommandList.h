#pragma once
// Commands of records sent and received over the communication channel.
#define QZ_RECORD_TRANSFER_COMMANDS
