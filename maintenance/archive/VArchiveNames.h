#pragma once
// The names of backup and journal archives, made from the data file's name: backup n is
// BASE[000n].QBK, the journal since backup n - 1 is BASE[000(n-1)].QBL (BASE[nnnn-ssss].QBL for
// a journal of sequence s > 1); further segments add "." and their number.
#include <string>
#include <vector>

#include "platform/fundus/Kernel.h"

// The data file's name without its extension.
std::string GetArchiveBaseName(const std::string& dataPath);
// The backup being written after backup `backupNumber`.
std::string MakeArchiveName(const std::string& folder, const std::string& dataPath, nexa::sLONG backupNumber);
// The journal archived by the backup after backup `backupNumber`.
std::string MakeLogArchiveName(const std::string& folder, const std::string& dataPath, nexa::sLONG backupNumber,
                               nexa::sLONG sequence);
// Deletes backup n with its segments (when `archives` is given) and the journal archive n - 1
// with its segments (when `journals` is given), listing what went.
void DeleteArchivesOfNumber(const std::string& folder, const std::string& dataPath, nexa::sLONG n,
                            std::vector<std::string>* archives, std::vector<std::string>* journals);
// The one backup number that falls out of the last `keep` ones.
void DeleteOldestBackup(const std::string& folder, const std::string& dataPath, nexa::sLONG backupNumber,
                        nexa::sLONG keep, std::vector<std::string>* archives, std::vector<std::string>* journals);
