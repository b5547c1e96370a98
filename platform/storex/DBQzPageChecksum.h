#pragma once
// Page checksums of the data file: a VFS over SQLite's default one that keeps an 8-byte checksum
// in the reserved bytes at the end of every page. SQLite keeps none of its own, so without them
// bytes changed on the disk come back as silently different records.
//
// A data file has them when its header reserves 8 bytes per page (byte 20); one made before, with
// no reserved bytes, is read and written as it always was. Each page written to the data file or
// to its write-ahead log gets its checksum (the log's frame checksums are made again over it);
// each page read is checked, and a page that fails is an I/O error SQLITE_IOERR_DATA, which the
// engine answers as kDBErr_PageChecksum.
//
// Checksum: two 32-bit sums over the page's little-endian words but its last 8 bytes, pairs of
// words (a, b) taken in order: s1 += a + s2; s2 += b + s1, from s1 = 0x51A7E5u, s2 = 0x0C5Cu.
// Pages are written with s1 ^ (N * 0x9E3779B1u) and s2 ^ 0x2545F491u (N the page's number from 1,
// in the log the number its frame names), stored little-endian: a page written in another page's
// place fails. Pages written before the number was mixed in carry s1 and s2 as they are and still
// verify; each is given the second form when it is next written. A page of zeros fails both.
#include <string>
#include <vector>

#include "platform/fundus/Kernel.h"

struct sqlite3;

namespace nexa {

constexpr int kDBQzPageReserve = 8;
// The engine error of a page that fails its checksum (DBQzErrors.h gives the others).
constexpr sLONG kDBErr_PageChecksum = 1182;

// Registers the VFS as SQLite's default (once per process; every later open goes through it).
void DBQzInstallPageChecksums();

// Gives a new, empty database on `db` its reserved bytes, before its first table is made.
VError DBQzReservePageChecksums(sqlite3* db);

// The pages of a closed data file whose checksums differ, read straight from the file: one line
// per page ("page N at offset X"). *outChecked false when the file has no checksums.
VError DBQzCheckPageChecksums(const std::string& path, std::vector<std::string>& outProblems, bool* outChecked);

// How many writes to the files of databases their volume refused for room in this process so far:
// a run that failed while it grew failed for a full volume, though the error that said so may
// have been let pass on the way.
uLONG8 DBQzWritesRefusedForRoom();

// Whether a page read straight from a file, numbered `number`, holds its checksum (in either form).
bool DBQzPageIsWhole(const uBYTE* page, size_t size, uLONG8 number);

// The checksum a page numbered `number` is written with.
void DBQzComputePageChecksum(const uBYTE* page, size_t size, uLONG8 number, uBYTE out[8]);

}  // namespace nexa
