#include "app/base/QzDataFileDialog.h"

#include <cstdio>
#include <filesystem>

#include <unistd.h>

#include "app/base/VQzDialogResponder.h"

nexa::VString GetDefaultDataFilePath(const nexa::VString& structureFile) {
  std::filesystem::path path(structureFile.ToUTF8());
  path.replace_extension(".QZD");
  return nexa::VString(path.string().c_str());
}

namespace {
DataFileWindowRunner& DataFileRunner() {
  static DataFileWindowRunner runner;
  return runner;
}
}  // namespace

void SetDataFileWindowRunner(DataFileWindowRunner runner) { DataFileRunner() = std::move(runner); }

bool ChooseDataFileDialog(const nexa::VString& structureFile, nexa::VString& outPath, bool& outCreate) {
  QzDialogRequest request;
  request.form = "ChooseDataFile";
  nexa::VString proposed = GetDefaultDataFilePath(structureFile);
  // The question comes first: the paths alone do not say what is asked.
  const std::string structure = std::filesystem::path(structureFile.ToUTF8()).filename().string();
  const nexa::VString message(("No data file is open for \"" + structure +
                               "\". Create a new data file at the path below, or open the one there.")
                                  .c_str());
  if (DataFileRunner()) {
    outPath.Clear();
    outCreate = false;
    const int shown = DataFileRunner()(structureFile, proposed, message, outPath, outCreate);
    if (shown >= 0) return shown == 1;
  }
  request.texts = {{"message", message}, {"structure_file", structureFile}, {"path", proposed}};
  request.choices = {"bOpen", "bCreate", "bCancel"};
  request.defaultChoice = "bCreate";
  QzDialogAnswer answer = RunHeadlessDialog(request);
  outPath.Clear();
  outCreate = false;
  if (answer.cancelled || answer.hit == "bCancel") return false;
  if (!answer.Value("path", outPath) || outPath.IsEmpty()) outPath = proposed;
  outCreate = answer.hit == "bCreate";
  return true;
}

namespace {

// A recorded ":a:b" or "\\a\\b" relative to the structure's folder; empty for any other text.
std::filesystem::path DataFileRelativeToStructure(const std::filesystem::path& structure, const std::string& recorded) {
  if (recorded.empty() || (recorded[0] != ':' && recorded[0] != '\\')) return {};
  std::string rest = recorded.substr(1);
  for (char& c : rest)
    if (c == ':' || c == '\\') c = '/';
  return (structure.parent_path() / rest).lexically_normal();
}

// An alias stands for the file it points to; a broken one for itself.
std::filesystem::path DataFileResolvedAlias(const std::filesystem::path& file) {
  std::error_code ec;
  if (!std::filesystem::is_symlink(file, ec)) return file;
  std::filesystem::path target = std::filesystem::canonical(file, ec);
  return ec ? file : target;
}

}  // namespace

nexa::VString FindDataFileForStructure(const nexa::VString& structureFile, const DataFileOpenOptions* options,
                                       bool ask, const nexa::VString& recordedDataFile, bool& outCreate) {
  namespace fs = std::filesystem;
  std::error_code ec;
  outCreate = false;
  if (!ask) {
    const bool force = options && options->forceCreation;
    auto take = [&](const fs::path& candidate, bool create) {
      return !candidate.empty() && (create || fs::is_regular_file(candidate, ec));
    };
    if (options && !options->dataFile.IsEmpty()) {
      const fs::path candidate = DataFileResolvedAlias(fs::path(options->dataFile.ToUTF8()));
      const bool create = options->createDataFile || force;
      if (take(candidate, create)) {
        outCreate = create;
        return nexa::VString(candidate.string().c_str());
      }
    } else {
      const fs::path structure(structureFile.ToUTF8());
      const std::string recorded = recordedDataFile.ToUTF8();
      fs::path relative = DataFileRelativeToStructure(structure, recorded);
      // A full path is the structure's own only in its folder: a copied or restored application
      // must not open the data file its original used elsewhere.
      const fs::path full = relative.empty() && !recorded.empty() ? DataFileResolvedAlias(fs::path(recorded)) : fs::path();
      const bool besideStructure = !full.empty() && fs::equivalent(full.parent_path(), structure.parent_path(), ec);
      for (const fs::path& candidate :
           {relative, besideStructure ? full : fs::path(), fs::path(GetDefaultDataFilePath(structureFile).ToUTF8())}) {
        if (take(candidate, force)) {
          outCreate = force;
          return nexa::VString(candidate.string().c_str());
        }
      }
      if (!full.empty() && !besideStructure && take(full, force)) {
        std::printf("No data file beside the structure: opening the data file it last used, %s\n", full.string().c_str());
        std::fflush(stdout);
        outCreate = force;
        return nexa::VString(full.string().c_str());
      }
    }
  }
  if (options && !options->chooseWhenNone) return nexa::VString();
  nexa::VString chosen;
  if (!ChooseDataFileDialog(structureFile, chosen, outCreate)) {
    outCreate = false;
    return nexa::VString();
  }
  return chosen;
}

bool LocateDataFile(const nexa::VString& structureFile, const nexa::VString& dataFile, bool createDataFile,
                    const nexa::VString& lastUsedDataFile, bool dialog, nexa::VString& outPath, bool& outCreate) {
  DataFileOpenOptions options;
  options.dataFile = dataFile;
  options.createDataFile = createDataFile && !dataFile.IsEmpty();
  outPath = FindDataFileForStructure(structureFile, &options, dialog, lastUsedDataFile, outCreate);
  return !outPath.IsEmpty();
}

nexa::sLONG8 ComputeAdaptiveCacheSize(nexa::sLONG8 maximum, nexa::sLONG8 minimum, nexa::sLONG8 reserved,
                                      nexa::sLONG percentage) {
  long pages = ::sysconf(_SC_PHYS_PAGES), pageSize = ::sysconf(_SC_PAGE_SIZE);
  nexa::sLONG8 physical = pages > 0 && pageSize > 0 ? nexa::sLONG8(pages) * pageSize : 0;
  nexa::sLONG8 wanted = physical > reserved ? (physical - reserved) / 100 * percentage : 0;
  if (wanted > maximum) wanted = maximum;
  if (wanted < minimum) wanted = minimum;
  return wanted;
}
