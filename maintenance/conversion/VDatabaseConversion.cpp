#include "maintenance/conversion/VDatabaseConversion.h"

#include <cctype>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <system_error>

#include "database/DatabaseFileHelpers.h"
#include "database/VDatabaseStartupParameters.h"
#include "legacy/compat/MacCharset.h"
#include "legacy/compat/ResourceSwapping.h"
#include "maintenance/conversion/VConversionResourceFilter.h"
#include "maintenance/conversion/VDatabaseConverter2004.h"
#include "maintenance/conversion/VDatabaseSettingsConversion.h"
#include "platform/storex/CDBQzManager.h"
#include "platform/storex/DBQzDefinition.h"
#include "platform/tagwork/VPreferences.h"
#include "resources/CPseudoResDBQz.h"
#include "resources/QzResourceTypes.h"
#include "resources/VLegacyResourceFile.h"
#include "platform/fundus/VFile.h"
#include "platform/fundus/VProgressIndicator.h"
#include "runtime/QzAlerts.h"
#include "runtime/QzStringLists.h"
#include "security/VSecurityLegacy.h"

using namespace nexa;
namespace fs = std::filesystem;

namespace {

constexpr OsType kTypeMainRecord = MakeOsType('P', 'R', 'Q', 'Z');
constexpr const char* kTemporaryBase = "temporary_converted_db";
constexpr const char* kTemporaryCatalog = "temporary_catalog.xml";

VLegacyResourceReader ReaderOf(const VLegacyResourceFile& file) {
  return [&file](OsType type, sLONG id, std::vector<uBYTE>& out) { return file.GetResource(type, id, out); };
}

// The structure's own resource file beside it (its name with ".RSR" in any case); null when none.
VRefPtr<VLegacyResourceFile> OpenOwnResourceFile(const fs::path& structure) {
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator(structure.parent_path(), ec)) {
    const fs::path& path = entry.path();
    std::string extension = path.extension().string();
    for (char& c : extension) c = char(std::toupper(static_cast<unsigned char>(c)));
    if (extension != ".RSR" || path.stem() != structure.stem()) continue;
    VRefPtr<VLegacyResourceFile> file;
    if (VLegacyResourceFile::Open(path.string(), file) == 0 && file) return file;
  }
  return nullptr;
}

bool HasResource(const VLegacyResourceFile& file, OsType type, sLONG id) {
  std::vector<uBYTE> bytes;
  return file.GetResource(type, id, bytes) && !bytes.empty();
}


}  // namespace

bool StFileMoves::Move(const fs::path& from, const fs::path& to) {
  std::error_code ec;
  if (fs::exists(to, ec)) return false;
  fs::rename(from, to, ec);
  if (ec) return false;
  done.emplace_back(from, to);
  return true;
}

StFileMoves::~StFileMoves() {
  if (committed) return;
  std::error_code ec;
  for (auto it = done.rbegin(); it != done.rend(); ++it) fs::rename(it->second, it->first, ec);
}

void VConversionUndo::NoteMoves(const StFileMoves& moves) { fMoves.insert(fMoves.end(), moves.done.begin(), moves.done.end()); }

void VConversionUndo::NoteMade(const fs::path& path) { fMade.push_back(path); }

void VConversionUndo::NoteRewritten(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return;
  std::ostringstream bytes;
  bytes << in.rdbuf();
  fRewritten.emplace_back(path, bytes.str());
}

std::vector<std::string> VConversionUndo::Revert() {
  std::vector<std::string> failed;
  std::error_code ec;
  for (auto it = fRewritten.rbegin(); it != fRewritten.rend(); ++it)
    if (ReplaceFileContent(VFilePath(VString(it->first.string().c_str())), it->second.data(), it->second.size()) != VE_OK)
      failed.push_back(it->first.string());
  // What the conversion put at a previous file's place is its own: the previous file takes it back.
  for (auto it = fMoves.rbegin(); it != fMoves.rend(); ++it) {
    fs::rename(it->second, it->first, ec);
    if (ec) failed.push_back(it->second.string());
  }
  if (failed.empty())
    for (auto it = fMade.rbegin(); it != fMade.rend(); ++it) fs::remove_all(*it, ec);
  fMoves.clear();
  fMade.clear();
  fRewritten.clear();
  return failed;
}

bool IsPreviousFormatStructure(const std::string& path) {
  VRefPtr<VLegacyResourceFile> file;
  std::vector<uBYTE> main;
  return VLegacyResourceFile::Open(path, file) == 0 && file && file->GetResource(kTypeMainRecord, 0, main);
}

sLONG LegacyMinorVersion(const std::vector<uBYTE>& main, sLONG major) {
  const sLONG minor = main.size() > 5 ? main[5] : 0;
  return minor < 10 ? major : minor;
}

bool CheckConvertibleStructure(const VLegacyResourceFile& file, sLONG* outMajor, sLONG* outMinor) {
  std::vector<uBYTE> main;
  if (!file.GetResource(kTypeMainRecord, 0, main) || main.size() <= kLegacyMainRecordMinimum) return false;
  if (sWORD(uWORD(main[10] << 8 | main[11])) != kLegacyStructureSignature) return false;
  const sLONG major = main[4];
  const sLONG minor = LegacyMinorVersion(main, major);
  if (major <= 9) {
    ShowAlert(VString("too old!"), QzWindowRef());
    return false;
  }
  const bool compiled = HasResource(file, MakeOsType('I', 'P', 'P', 'C'), 0) || HasResource(file, MakeOsType('I', 'X', '8', '6'), 0);
  if (compiled && file.CountResources(MakeOsType('C', 'C', 'Q', 'Z')) == 0) {
    ShowIndexedAlert(QzWindowRef(), 400, 5);
    return false;
  }
  if (file.CountResources(MakeOsType('M', 'O', 'D', 'Q')) > 0) {
    ShowIndexedAlert(QzWindowRef(), 1012, 39);
    return false;
  }
  if (outMajor) *outMajor = major;
  if (outMinor) *outMinor = minor;
  return true;
}

bool MakeUniqueFolder(std::string& folder, std::string* outWhy) {
  std::error_code ec;
  // "Previous version/" taken became "Previous version/ 1", a folder inside it.
  while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
  if (fs::exists(fs::symlink_status(folder, ec))) {
    for (int n = 1;; ++n) {
      const std::string candidate = folder + " " + std::to_string(n);
      if (!fs::exists(candidate, ec)) {
        folder = candidate;
        break;
      }
    }
  }
  fs::create_directories(folder, ec);
  if (!ec && fs::is_directory(folder, ec)) return true;
  if (outWhy) *outWhy = ec ? ec.message() : "a file of that name is in the way";
  return false;
}

std::string FindLegacyDataFile(const VLegacyResourceFile& structure, const std::string& structurePath) {
  std::vector<uBYTE> bytes;
  std::string path;
  if (structure.GetResource(MakeOsType('D', 'T', 'P', 'T'), -1, bytes) && !bytes.empty() && bytes.size() % 2 == 0) {
    std::u16string units;
    for (size_t i = 0; i + 1 < bytes.size(); i += 2) units.push_back(char16_t(bytes[i] << 8 | bytes[i + 1]));
    if (!units.empty() && units.back() == 0) units.pop_back();
    path = VString(std::u16string_view(units)).ToUTF8();
  }
  if (path.empty()) return std::string();
  // A Windows or Mac path of the machine that wrote it: its last component, beside the structure.
  const size_t cut = path.find_last_of("\\:");
  fs::path resolved = cut == std::string::npos ? fs::path(path) : fs::path(path.substr(cut + 1));
  if (resolved.is_relative()) resolved = fs::path(structurePath).parent_path() / resolved;
  return resolved.string();
}

VRefPtr<DBQzBag> BuildCatalogOfStructure(const VLegacyResourceFile& structure) {
  VDatabaseConverter2004 converter;
  if (!converter.ReadStructure(ReaderOf(structure))) return nullptr;
  return converter.BuildCatalog();
}

bool ConvertDatabaseFile(sLONG major, sLONG minor, const std::string& structurePath,
                         const std::string& workingFolder, std::string& outNewFile, const std::string& catalogFile,
                         VProgressIndicator* progress, VConversionUndo* undo) {
  // Each step is a session of its own, titled from the conversion's texts.
  auto step = [&](sLONG index, sLONG8 length) {
    if (!progress) return;
    if (progress->CountSessions() > 0) progress->EndSession();
    VString text;
    LookupIndexedString(text, 1202, index);
    progress->BeginSession(length, text);
  };
  struct StEnd {
    VProgressIndicator* progress;
    ~StEnd() {
      while (progress && progress->CountSessions() > 0) progress->EndSession();
    }
  } end{progress};
  VRefPtr<VLegacyResourceFile> old;
  if (VLegacyResourceFile::Open(structurePath, old) != 0 || !old) return false;
  const fs::path folder(workingFolder), temporary = folder / kTemporaryBase, temporaryCatalog = folder / kTemporaryCatalog;
  std::error_code ec;
  fs::remove(temporary, ec);
  fs::remove(temporaryCatalog, ec);
  auto cleanUp = [&] {
    fs::remove(temporary, ec);
    fs::remove(temporaryCatalog, ec);
    return false;
  };

  VDatabaseConverter2004 converter;
  step(5, 0);
  if (!converter.ReadStructure(ReaderOf(*old))) return cleanUp();
  if (!catalogFile.empty() && fs::exists(catalogFile, ec)) {
    VRefPtr<DBQzBag> earlier;
    if (DBQzReadDefinitionFile(catalogFile, earlier) == VE_OK) converter.ReuseCatalogIds(earlier.Get());
  }
  step(6, 0);
  VRefPtr<DBQzBag> catalog = converter.BuildCatalog();
  if (!catalog) return cleanUp();
  step(7, 0);
  VError err = VE_OK;
  DBQzBaseOptions options;
  options.uuid = converter.GetBaseUuid();
  VRefPtr<CDBQzBase> base = CDBQzManager::RetainManager()->CreateBase(temporary.string(), options, err);
  if (!base) return cleanUp();
  bool done = DBQzWriteDefinitionFile(*catalog, temporaryCatalog.string()) == VE_OK;
  if (done) {
    // The previous format allowed names the engine would refuse: they are taken as they are, and
    // what the engine cannot make is left out rather than failing the whole structure.
    DBQzImportOptions import;
    import.stopOnFirstError = false;
    import.checkNames = false;
    // The engine keeps a subtable's link itself: the link relation and the index on the
    // subtable field of the description are refused and go without. Every table must be made.
    std::vector<std::string> problems;
    DBQzImportDefinition(*base, *catalog, import, &problems);
    done = base->CountTables() == catalog->CountElements("table");
  }
  auto container = VRefPtr<CPseudoResContainer>::Adopt(new CPseudoResDBQz(base.Get(), false));
  if (done) done = WriteDefaultStructureResources(*container);
  VConversionResourceFilter filter(old.Get(), major, &converter, container.Get());
  sLONG resources = 0;
  for (sLONG t = 1; t <= old->CountTypes(); ++t) {
    OsType type = 0;
    if (old->GetIndType(t, type)) resources += old->CountResources(type);
  }
  step(8, resources);
  // A stop asked while the resources are copied fails the conversion: nothing is swapped.
  if (done) done = !(progress && progress->IsInterrupted()) && CopyLegacyResources(*old, filter, *container, progress);
  if (done) {
    // Any write that fails fails the conversion: a structure missing part of its resources is
    // not put in place of the old one.
    done = filter.WriteWebHosts(*container);
    done = filter.ConvertPictureLibrary(*container) && done;
    filter.CompleteCopy(*container);
    if (!container->HasResource(kResType_HelpList, 0)) {
      const uBYTE none = 0;
      done = container->WriteResource(kResType_HelpList, 0, &none, 1) == 0 && done;
    }
    if (major < 15) done = NormaliseCacheResources(*container) == 0 && done;
    done = filter.WriteFormList(*container) && done;
    // This system keeps no resource forks: what older releases kept in the structure's own
    // resource file is all there is to take.
    if (major < 15)
      if (VRefPtr<VLegacyResourceFile> own = OpenOwnResourceFile(fs::path(structurePath)))
        done = filter.CopyLegacyForkSettings(*own, *container) && done;
    done = ConvertLegacyAccessGranters(container.Get()) && done;
  }
  if (done) {
    // The old settings become the structure's settings resource.
    auto settings = VRefPtr<VPreferences>::Adopt(new VPreferences);
    // The settings the own resource file gave are read from the new store, as they were stored.
    const VLegacyResourceReader fromOld = ReaderOf(*old);
    const VLegacyResourceReader reader = [&](OsType type, sLONG id, std::vector<uBYTE>& out) {
      if (fromOld(type, id, out)) return true;
      const bool forked = type == MakeOsType('P', 'R', 'P', 'G') || type == MakeOsType('S', 'H', 'C', 'W') ||
                          type == MakeOsType('K', 'E', 'Y', 'S');
      if (!forked || container->GetResource(type, id, out) != 0) return false;
      if (!out.empty()) SwapPseudoResourceByType(0, type, sLONG(out.size()), out.data());
      return true;
    };
    ConvertDatabaseSettings(reader, major, minor, settings.Get(), CDBQzManager::kCacheShareFloor, container.Get());
    done = ConvertLegacyGroupSettings(ReaderOf(*old), filter.GetSchemaAccess(), *container, *settings);
    VString xml;
    done = done && settings->SaveToXML(xml) == VE_OK;
    if (done) {
      const std::string text = xml.ToUTF8();
      done = base->SetResource(kResType_Settings, 0, text.data(), text.size()) == VE_OK;
    }
  }
  container = nullptr;
  step(9, 0);
  base->Close();
  base = nullptr;
  old = nullptr;
  if (!done) return cleanUp();

  // The swap: the old file into the working folder, the new one in its place.
  const fs::path oldPath(structurePath);
  fs::path newPath = oldPath;
  newPath.replace_extension(".QZB");
  step(10, 0);
  StFileMoves moves;
  if (!moves.Move(oldPath, folder / oldPath.filename()) || !moves.Move(temporary, newPath)) return cleanUp();
  if (!catalogFile.empty()) {
    if (fs::exists(catalogFile, ec) && !moves.Move(catalogFile, folder / fs::path(catalogFile).filename())) return cleanUp();
    if (!moves.Move(temporaryCatalog, catalogFile)) return cleanUp();
  }
  moves.committed = true;
  if (undo) undo->NoteMoves(moves);
  fs::remove(temporaryCatalog, ec);
  outNewFile = newPath.string();
  return true;
}
