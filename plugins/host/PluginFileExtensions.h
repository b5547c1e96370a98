#pragma once
// The process-wide table of file-type extensions that plug-ins contribute: 40-byte records of a
// Mac file type, a three-character extension without the dot and a zero-terminated description
// in the Windows ANSI code page, ended by a terminator record of type 0 and extension "???".
// The plug-ins' 'ExtW' resources hold records of the same layout, back to back, big-endian.
#include <cstdint>
#include <vector>

#include "platform/fundus/Kernel.h"

struct FileExtensionRecord {
  uint32_t type;  // four-character code; 0 ends the table
  char extension[3];
  char description[33];
};
static_assert(sizeof(FileExtensionRecord) == 40, "the stored record");

// Empties the table (creating it) and ends it with its terminator.
void BuildFileExtensionTable();
// Appends a record unless one of that type is present; the description comes in the Mac set.
void AddFileExtensionEntry(uint32_t type, const char (&extension)[3], const char* macDescription);
// Every record of an 'ExtW' resource (whole records only).
void AddFileExtensionEntries(const std::vector<nexa::uBYTE>& resource);
// The first record (the table is built first when there is none).
const FileExtensionRecord* GetFileExtensionTable();
// The first record of the type: its extension (3 characters and a zero) and its description,
// each into a buffer of at least 4 and 33 bytes when given; false when no record has it.
bool FindFileExtensionEntry(uint32_t type, char* outExtension, char* outDescription);
