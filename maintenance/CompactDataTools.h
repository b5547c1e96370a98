#pragma once
// Compacts or repairs a data file: the engine copies it into a new file beside the archive, and
// only once the copy is complete and checked is the old file filed in the archive folder and the
// copy put in its place. At every moment the data file's path holds a whole file, old or new.
#include <filesystem>
#include <string>

#include "maintenance/GenericDataTools.h"

class CompactDataTools : public GenericDataTools {
 public:
  // Options of CompactDataFile.
  enum : nexa::sLONG {
    kOptionRepair = 0x200,
    kOptionHeaderScan = 0x800,
    kOptionScanOnly = 0x1000,
    kOptionStructure = 0x2000,
    kOptionAsynchronous = 0x8000,
    kOptionOpenDatabase = 0x10000,
    kOptionOpenDatabaseNoKeep = 0x20000,
  };

  CompactDataTools(const std::string& structurePath, const std::string& dataPath, const std::string& targetPath,
                   VQzDatabase* database)
      : GenericDataTools(structurePath, dataPath, database), fTarget(targetPath) {}

  const char* GetOperationName() const override { return fRepair ? "Repair" : "Compact"; }
  nexa::sLONG GetOperationKind() const override { return fRepair ? 3 : 2; }
  nexa::VError Run() override;
  bool IsCompactTool() const override { return true; }
  bool IsRepair() const override { return fRepair; }

  void SetReplaceSource(bool on) { fReplaceSource = on; }
  void SetRepair(bool on) { fRepair = on; }
  // A repair recovering records by their data tables' tags: with scan-only the data tables are
  // only analysed and listed on the repair page, for the user to match with the structure's
  // tables; without, the records go where that matching says.
  void SetHeaderScan(bool on) { fHeaderScan = on; }
  void SetScanOnly(bool on) { fScanOnly = on; }
  void SetArchiveFolder(const std::string& folder) { fArchiveFolder = folder; }
  const std::string& GetArchiveFolder() const { return fArchiveFolder; }
  // The archive folder could not be made: the run logs why and does nothing else.
  void SetArchiveProblem(nexa::VError err, const std::string& why) {
    fArchiveProblem = err;
    fArchiveProblemText = why;
  }

  // For tests of a stopped run: called with the name of each step as it is reached
  // ("copied", "archived", "swapped").
  static void SetStepHook(void (*hook)(const char* step));
  // The last repair of this program that went through: the records the file held (-1 when a
  // damaged table could not be counted), those kept (-1 before any repair) and the record
  // numbers it stepped over where the file could not be read.
  static void GetLastRepairCounts(nexa::sLONG8& outBefore, nexa::sLONG8& outKept, nexa::sLONG8& outSkipped);
  // Of the records the last repair kept, those with a value it cleared or cut to fit its field.
  static nexa::sLONG8 GetLastRepairMended();

 protected:
  bool NeedsExclusiveData() const override { return true; }

 private:
  nexa::VError ArchiveSource(const std::string& source, const std::string& archived);
  nexa::VError PlaceCopy(const std::string& source);
  nexa::VError AnalyseForRepairPage();
  nexa::VError RepairByTags();
  // The run's mark in its archive folder, locked while the run may still need what it made
  // there; a mark found unlocked was left by a run that died before its copy took the file's
  // place, and what that run made is removed, each file named in the log.
  void MarkRun(const std::string& source, const std::string& archived);
  void DropRunMark();
  void RemoveDeadRunsLeftovers();

  std::string fTarget;
  int fRunMark = -1;
  std::string fRunMarkPath;
  bool fReplaceSource = false;
  std::string fArchiveFolder;
  nexa::VError fArchiveProblem = nexa::VE_OK;
  std::string fArchiveProblemText;
  bool fRepair = false;
  bool fHeaderScan = false;
  bool fScanOnly = false;
};

// Command 937's work: the files named by the paths (a bare data file name is looked up beside
// the structure), an archive folder made in `ioArchivePath` (the structure's folder when null;
// on return the folder made, empty on failure), the options above. A run that failed removes the
// folder it made for the data file left in place, and gives in *outWhy the last error its log says.
nexa::VError CompactDataFile(const std::string& structurePath, std::string& ioDataPath, std::string* ioArchivePath,
                             nexa::sLONG options, const nexa::VString& progressMethod, VDBLanguageContext* context,
                             std::string* outWhy = nullptr);

// The folder a compaction or a repair files the old data in: "Compact" or "Repair" and the local
// date and time (" 2024-05-01 09-30-00").
std::string DatedDataToolFolderName(bool repair);

// Makes the folder `name` in `parent`, or "name_1", "name_2"... when a folder or file has it: the
// path made, or empty with ec telling why.
std::string MakeNewFolder(const std::filesystem::path& parent, const std::string& name, std::error_code& ec);

// The file dialog of the data tools: a file of that extension, chosen from the folder; empty
// when cancelled.
std::string ChooseDataToolFile(const char* extension, const std::string& folder);
