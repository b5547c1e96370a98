#pragma once
// What a plug-in on a client of a server asks of that server: a file of the server's structure
// folder read (100) or written (101), whether one is there (127), and a data block fetched from
// the server's side of a plug-in (102) or sent to it (103). Only in a process whose database is
// served by a server; 101 and 127 in any other process stay with the local folder.
#include <cstdint>

#include "plugins/sdk/QzPluginInterface.h"

class calcblock;
class IQzRemoteEngine;

// The selector sent on the link; the block holds the answer. The path (100, 101, 127) is the
// Unicode name when there is a Unicode block, else the Pascal name.
void ExchangeWithServer(IQzRemoteEngine& server, int16_t selector, QzHostCallBlock& block,
                        const QzHostCallBlockUni* unicode);

// True when the selector is one of these and was answered (101 and 127 outside a client are not:
// they fall to the local folder).
bool DispatchServerExchangeSelector(int16_t selector, QzHostCallBlock& block, const QzHostCallBlockUni* unicode,
                                    calcblock* calc);
