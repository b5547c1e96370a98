#pragma once
// The bases whose data an application server holds: the program is a client of that server, and
// the table contexts of such a base send their operations there (the local engine keeps only the
// structure and the records in memory). Kept beside the base, not in it, so that marking one
// changes nothing of how the engine itself works.
namespace nexa {

class CDBQzBase;

void SetBaseRemote(const CDBQzBase* base, bool remote);
bool IsBaseRemote(const CDBQzBase* base);

}  // namespace nexa
