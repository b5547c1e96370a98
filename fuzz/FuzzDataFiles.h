#pragma once
// The structures of the targets that read the engine's files, and files of them as the engine
// writes them (the targets' seeds).
#include <filesystem>

#include "platform/storex/DBQzDefinitions.h"

// The journal target's table: [Doc] n (64-bit integer), text, blob.
nexa::DBQzTableDefinition QzFuzzJournalTable();

// The data tools target's structure: [Item] name (text of 20, unique index), qty (indexed),
// price, photo.

// Shop.QZB in the folder and, with records > 0, Shop.QZD holding that many records, its
// write-ahead log folded in.
void QzFuzzMakeDataToolsFiles(const std::filesystem::path& folder, int records);
