#pragma once
// Commands of record navigation, entry, form choice and transactions.
#define QZ_RECORD_COMMANDS                                                                           \
  QZ_BUILT_COMMAND(DoRecordNavigation)                                                               \
  QZ_BUILT_COMMAND(DoNewRecordEntry) QZ_BUILT_COMMAND(DoCurrentRecordEntry)                          \
  QZ_BUILT_COMMAND(DoSelectionList) QZ_BUILT_COMMAND(DoDisplayedRow) QZ_BUILT_COMMAND(DoChooseForm)  \
  QZ_BUILT_COMMAND(DoStartTransaction) QZ_BUILT_COMMAND(DoValidateTransaction)                       \
  QZ_BUILT_COMMAND(DoCancelTransaction) QZ_BUILT_COMMAND(DoInTransaction)                            \
  QZ_BUILT_COMMAND(DoTransactionLevel) QZ_BUILT_COMMAND(Command_202) QZ_BUILT_COMMAND(Command_1016)
