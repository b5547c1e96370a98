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

bool LocateDataFile(const nexa::VString& structureFile, const nexa::VString& dataFile, bool createDataFile,
                    const nexa::VString& lastUsedDataFile, bool dialog, nexa::VString& outPath, bool& outCreate) {
  std::error_code ec;
  if (!dialog) {
    outCreate = createDataFile && !dataFile.IsEmpty();
    if (!dataFile.IsEmpty()) {
      outPath = dataFile;
      if (outCreate || std::filesystem::is_regular_file(outPath.ToUTF8(), ec)) return true;
    } else {
      // A data file beside the structure wins, the one last used first: a copied or restored
      // application must not open the data file its original remembered.
      std::filesystem::path folder = std::filesystem::path(structureFile.ToUTF8()).parent_path();
      std::filesystem::path last(lastUsedDataFile.ToUTF8());
      if (!last.empty() && std::filesystem::equivalent(last.parent_path(), folder, ec) &&
          std::filesystem::is_regular_file(last, ec)) {
        outPath = lastUsedDataFile;
        return true;
      }
      outPath = GetDefaultDataFilePath(structureFile);
      if (std::filesystem::is_regular_file(outPath.ToUTF8(), ec)) return true;
      if (!lastUsedDataFile.IsEmpty() && std::filesystem::is_regular_file(lastUsedDataFile.ToUTF8(), ec)) {
        outPath = lastUsedDataFile;
        std::printf("No data file beside the structure: opening the data file it last used, %s\n",
                    outPath.ToUTF8().c_str());
        std::fflush(stdout);
        return true;
      }
    }
  }
  return ChooseDataFileDialog(structureFile, outPath, outCreate);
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
