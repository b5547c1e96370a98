#pragma once
// The conversion of a structure of the previous format (a classic resource file holding its
// whole definition) into a structure of the current format beside its previous files, which are
// moved into a working folder; the data of its legacy data file is then imported by the first
// open of the new structure.
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "platform/fundus/VObject.h"
#include "platform/storex/DBQzBag.h"

class VDatabaseStartupParameters;
namespace nexa {
class VProgressIndicator;
}
class VLegacyResourceFile;

// Moves of files that are taken back, last first, unless committed: the moves of one step are
// undone when a later one fails.
struct StFileMoves {
  std::vector<std::pair<std::filesystem::path, std::filesystem::path>> done;
  bool committed = false;
  bool Move(const std::filesystem::path& from, const std::filesystem::path& to);
  ~StFileMoves();
};

// What a conversion changed on disk once its steps stood, so that a converted database that then
// cannot be opened leaves the previous files as they were: the moves (taken back, last first),
// the files and folders made (removed), the files rewritten (their bytes put back).
//
// A conversion killed on the way is taken back at the next start: with a plan file, every step is
// written there (synced) as it stands, and the plan goes only when the conversion is taken back or
// kept (the converted database opened).
class VConversionUndo {
 public:
  // From now on the steps are kept in `plan` too, beside `previousStructure`.
  void KeepPlanIn(const std::filesystem::path& plan, const std::filesystem::path& previousStructure);
  void NoteMoves(const StFileMoves& moves);
  void NoteMade(const std::filesystem::path& path);
  // A file the open makes later: removed on the way back, unless a previous file moved from there
  // takes its place again.
  void NoteMadeLater(const std::filesystem::path& path);
  // Before the file is rewritten: its bytes now.
  void NoteRewritten(const std::filesystem::path& path);
  bool IsEmpty() const { return fMoves.empty() && fMade.empty() && fRewritten.empty(); }
  // Puts everything back and forgets it. The paths that could not be put back (then nothing
  // made is removed, so that no previous file goes with it); empty when all went back.
  std::vector<std::string> Revert();
  // The conversion stands: its plan goes.
  void Keep();

  // Where the plan of a conversion of the database `structure` (of either format) lies.
  static std::filesystem::path PlanFileFor(const std::filesystem::path& structure);
  // A plan left by a conversion that did not end, taken back: false when there is none.
  // *outPrevious the previous structure; *outLeft the paths that could not be put back.
  static bool TakeBackInterrupted(const std::filesystem::path& plan, std::string* outPrevious,
                                  std::vector<std::string>* outLeft);

 private:
  void SavePlan();
  std::vector<std::pair<std::filesystem::path, std::filesystem::path>> fMoves;
  std::vector<std::filesystem::path> fMade;
  std::vector<std::pair<std::filesystem::path, std::string>> fRewritten;
  std::filesystem::path fPlan, fPrevious;
};

// For tests of a killed conversion: the process is killed at the step named by the environment's
// QZ_CONVERSION_KILL_AT, as a crash there would stop it.
void NoteConversionStep(const char* step);

// The main record must be longer than this.
constexpr size_t kLegacyMainRecordMinimum = 77;

// Whether the file is a classic resource file holding a structure's main record 'PRQZ'.
bool IsPreviousFormatStructure(const std::string& path);
// Whether the file is a structure of the previous format that can be converted, with its format
// versions. An unknown file answers false quietly; a structure too old, one of compiled code
// without its source, or one holding 'MODQ' resources, with an alert.
bool CheckConvertibleStructure(const VLegacyResourceFile& file, nexa::sLONG* outMajor, nexa::sLONG* outMinor);
// The minor version of a previous structure: the writer's version in its main record's byte 5,
// the major version when that is below 10 or missing.
nexa::sLONG LegacyMinorVersion(const std::vector<nexa::uBYTE>& main, nexa::sLONG major);
// A folder that exists becomes "name 1", "name 2"... the first free one; then it is made.
// False, with the reason in `outWhy`, when it cannot be. A final separator changes nothing.
bool MakeUniqueFolder(std::string& folder, std::string* outWhy = nullptr);
// The structure's legacy data file as its resources name it; empty when none.
std::string FindLegacyDataFile(const VLegacyResourceFile& structure, const std::string& structurePath);
// The catalog description of the structure, converting nothing; null when it cannot be read.
nexa::VRefPtr<nexa::DBQzBag> BuildCatalogOfStructure(const VLegacyResourceFile& structure);

// The core: the new structure made from the old one's catalog, the files swapped (the old file
// into the working folder, the new one at its path with the extension "QZB"). A catalog of an
// earlier conversion (none: empty) gives the same UUIDs and is replaced by the new catalog. The
// progress, when given, shows each step; a stop asked during the resource copy fails the
// conversion with every file as it was.
bool ConvertDatabaseFile(nexa::sLONG major, nexa::sLONG minor, const std::string& structurePath,
                         const std::string& workingFolder, std::string& outNewFile,
                         const std::string& catalogFile = std::string(), nexa::VProgressIndicator* progress = nullptr,
                         VConversionUndo* undo = nullptr);
