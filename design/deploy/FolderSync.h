#pragma once
// A client's copies of its server's folders, brought up to date at connection: for a kind with a
// cache (Plugins, Components, the extras, Resources) the server's cache folder is mirrored file
// by file and the archives that changed are expanded into the local folder; any other kind is
// mirrored file by file. Names from the server (its lists, its "Cache.xml") that hold a
// separator, "..", or an absolute path are refused; downloads land under a temporary name
// renamed when whole.
#include <string>
#include <vector>

#include "platform/fundus/VString.h"

class IQzRequestDatabase;
class IStandardFolderDatabase;
class VQzConnection;

// What a run did, for its caller's report.
struct FolderSyncRun {
  std::vector<std::string> downloaded;  // names of the cache folder (or of the folder) fetched
  std::vector<std::string> expanded;    // archives expanded
  std::vector<std::string> refused;     // names from the server that were not taken
};

// The local folder of a kind is the standard folder of the local database (the client's own
// structure). 0, or the run's error: a local failure is error 1 of 'nexa', a server whose cache is
// not ready answers error 5 of 'nexa' (the caller waits and tries again).
nexa::VError SyncFolderWithServer(IQzRequestDatabase* database, VQzConnection* connection,
                                  const IStandardFolderDatabase* local, nexa::sLONG kind, FolderSyncRun* outRun = nullptr);

// The kinds a client mirrors as it connects, in their order.
const std::vector<nexa::sLONG>& GetConnectionSyncKinds();

// The name of a folder kind in messages ("Plugins", "Resources"...); unchanged for a kind it does
// not know.
void GetSyncFolderName(nexa::VString& out, nexa::sLONG kind);

// A name from the server that may become a file of a local folder: one component.
bool IsSafeServerName(const nexa::VString& name);

// The name of the client's own cache folder when it lies inside the folder it mirrors (the
// Resources folder holds its "Cache"), else empty: no item of the server may take that place.
std::string GetReservedItemName(const std::string& folder, const std::string& cache);
// A safe name that is not the reserved one, whatever its case.
bool IsAllowedServerItem(const nexa::VString& name, const std::string& reserved);
// One archive of the server's cache expanded into the folder. False when it does not read or
// does not expand whole; false, with nothing written and the archive in refused, when one of its
// entries would land in the reserved item.
bool ExpandServerArchive(const std::string& archive, const std::string& folder, const std::string& reserved,
                         FolderSyncRun& run);
