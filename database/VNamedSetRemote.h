#pragma once
// Named sets and named selections of a client of an application server: the process's and the
// interprocess ones live in the lists of its session on the server and every operation by name
// is a request there (network/protocol/QzNamedSetRequests.h); "$" sets and the tables' UserSet
// stay here. Also the encodings of engine sets and selections that both sides use.
#include <vector>

#include "platform/fundus/VString.h"
#include "platform/storex/CDBQzSelection.h"
#include "platform/storex/CDBQzSet.h"

namespace nexa {
class VStream;
}

class IQzRemoteEngine;
class VDBLanguageContext;
class VNamedSet;
class VNamedSelection;

// --- encodings ---------------------------------------------------------------------------------
void WriteEngineSet(nexa::VStream* out, const nexa::CDBQzSet& set);
void WriteEngineSelection(nexa::VStream* out, const nexa::CDBQzSelection& selection);
// Null for a body that does not read as one (a count beyond what the stream holds included):
// nothing is reserved for a count the bytes cannot back.
nexa::VRefPtr<nexa::CDBQzSet> ReadEngineSet(nexa::VStream* in, nexa::sLONG tableNumber);
nexa::VRefPtr<nexa::CDBQzSelection> ReadEngineSelection(nexa::VStream* in, nexa::sLONG tableNumber);

// --- the client's side -------------------------------------------------------------------------
// The server that keeps the set or named selection of this name, or null when it is kept here.
IQzRemoteEngine* ServerOfNamedSet(VDBLanguageContext* context, const nexa::VString& name);

nexa::VRefPtr<VNamedSet> GetRemoteNamedSet(IQzRemoteEngine* server, const nexa::VString& name);
nexa::sWORD CountRemoteNamedSet(IQzRemoteEngine* server, const nexa::VString& name, nexa::sLONG8* outCount);
nexa::sWORD SetRecordInRemoteNamedSet(IQzRemoteEngine* server, const nexa::VString& name, nexa::sLONG tableNumber,
                                      nexa::sLONG recordNumber, bool add);
nexa::sWORD ClearRemoteNamedSetContents(IQzRemoteEngine* server, const nexa::VString& name, nexa::sLONG tableNumber);
nexa::sWORD CreateEmptyRemoteNamedSet(IQzRemoteEngine* server, const nexa::VString& name, nexa::sLONG tableNumber);
nexa::sWORD ClearRemoteNamedSet(IQzRemoteEngine* server, const nexa::VString& name);
nexa::sWORD CopyRemoteNamedSet(IQzRemoteEngine* server, const nexa::VString& source, const nexa::VString& destination);
// A set (null: an empty one of the table) or a selection under the name.
nexa::sWORD StoreRemoteNamedSet(IQzRemoteEngine* server, const nexa::VString& name, nexa::sLONG tableNumber,
                                const nexa::CDBQzSet* set, const nexa::CDBQzSelection* selection,
                                nexa::sLONG recordNumber, nexa::sLONG index);
// The server's table takes the set's records; the table here takes the same selection.
nexa::sWORD UseRemoteNamedSet(VDBLanguageContext* context, IQzRemoteEngine* server, const nexa::VString& name,
                              bool load, nexa::sLONG* outTableNumber, nexa::sLONG* outIndex);
// Operands and result kept here travel as sets; those of the server by name.
nexa::sWORD CombineRemoteNamedSets(VDBLanguageContext* context, nexa::sLONG operation, const nexa::VString& first,
                                   const nexa::VString& second, const nexa::VString& result);

// Of the records, those the server's table does not hold; none when the server cannot tell.
std::vector<nexa::sLONG> RemoteRecordsNotInTable(IQzRemoteEngine* server, nexa::sLONG tableNumber,
                                                 const std::vector<nexa::sLONG>& records);

nexa::VRefPtr<VNamedSelection> GetRemoteNamedSelection(IQzRemoteEngine* server, const nexa::VString& name);
nexa::sWORD UseRemoteNamedSelection(VDBLanguageContext* context, IQzRemoteEngine* server, const nexa::VString& name,
                                    bool load);
nexa::sWORD ClearRemoteNamedSelection(IQzRemoteEngine* server, const nexa::VString& name);
nexa::sWORD StoreRemoteNamedSelection(IQzRemoteEngine* server, const nexa::VString& name, nexa::sLONG tableNumber,
                                      const nexa::CDBQzSelection* selection, nexa::sLONG index, bool cut);
