#pragma once
// Commands of record navigation, entry, form choice and transactions.
#define QZ_RECORD_COMMANDS
