#include "maintenance/conversion/VDatabaseConversion.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <unistd.h>

#include <cctype>
#include <cstdlib>
#include <cstring>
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
#include "maintenance/archive/VFileDurability.h"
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

void NoteConversionStep(const char* step) {
  const char* at = std::getenv("QZ_CONVERSION_KILL_AT");
  if (at && std::strcmp(at, step) == 0) ::raise(SIGKILL);
}

fs::path VConversionUndo::PlanFileFor(const fs::path& structure) {
  return structure.parent_path() / (structure.stem().string() + ".conversion-plan");
}

void VConversionUndo::KeepPlanIn(const fs::path& plan, const fs::path& previousStructure) {
  fPlan = plan;
  fPrevious = previousStructure;
  SavePlan();
}

// One step a line: "previous", "moved" (from, to), "made", "rewritten" (the file, its bytes'
// copy), fields apart by tabs; written aside, synced, then renamed over the plan.
void VConversionUndo::SavePlan() {
  if (fPlan.empty()) return;
  const fs::path aside = fPlan.string() + ".tmp";
  {
    std::ofstream out(aside, std::ios::binary | std::ios::trunc);
    out << "previous\t" << fPrevious.string() << "\n";
    for (const auto& [from, to] : fMoves) out << "moved\t" << from.string() << "\t" << to.string() << "\n";
    for (const fs::path& made : fMade) out << "made\t" << made.string() << "\n";
    for (size_t i = 0; i < fRewritten.size(); ++i)
      out << "rewritten\t" << fRewritten[i].first.string() << "\t" << fPlan.string() << "." << i << "\n";
  }
  SyncPath(aside.string());
  std::error_code ec;
  fs::rename(aside, fPlan, ec);
  SyncParentFolder(fPlan.string());
}

void VConversionUndo::NoteMoves(const StFileMoves& moves) {
  fMoves.insert(fMoves.end(), moves.done.begin(), moves.done.end());
  SavePlan();
}

void VConversionUndo::NoteMade(const fs::path& path) {
  fMade.push_back(path);
  SavePlan();
}

void VConversionUndo::NoteMadeLater(const fs::path& path) {
  for (const auto& move : fMoves)
    if (move.first == path) return;
  NoteMade(path);
}

void VConversionUndo::NoteRewritten(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return;
  std::ostringstream bytes;
  bytes << in.rdbuf();
  fRewritten.emplace_back(path, bytes.str());
  if (fPlan.empty()) return;
  // The bytes are on disk before the plan names them.
  const std::string copy = fPlan.string() + "." + std::to_string(fRewritten.size() - 1);
  std::ofstream(copy, std::ios::binary | std::ios::trunc) << fRewritten.back().second;
  SyncPath(copy);
  SavePlan();
}

void VConversionUndo::Keep() {
  std::error_code ec;
  if (!fPlan.empty()) {
    fs::remove(fPlan, ec);
    for (size_t i = 0; i < fRewritten.size(); ++i) fs::remove(fPlan.string() + "." + std::to_string(i), ec);
    SyncParentFolder(fPlan.string());
  }
  fPlan.clear();
  fMoves.clear();
  fMade.clear();
  fRewritten.clear();
}

bool VConversionUndo::TakeBackInterrupted(const fs::path& plan, std::string* outPrevious, std::vector<std::string>* outLeft) {
  std::ifstream in(plan, std::ios::binary);
  if (!in) return false;
  VConversionUndo undo;
  std::string line;
  while (std::getline(in, line)) {
    std::vector<std::string> fields;
    std::istringstream split(line);
    for (std::string field; std::getline(split, field, '\t');) fields.push_back(field);
    if (fields.empty()) continue;
    if (fields[0] == "previous" && fields.size() == 2) undo.fPrevious = fields[1];
    if (fields[0] == "moved" && fields.size() == 3) undo.fMoves.emplace_back(fields[1], fields[2]);
    if (fields[0] == "made" && fields.size() == 2) undo.fMade.push_back(fields[1]);
    if (fields[0] == "rewritten" && fields.size() == 3) {
      std::ifstream copy(fields[2], std::ios::binary);
      if (!copy) continue;  // killed before its bytes were kept: the file was not rewritten yet
      std::ostringstream bytes;
      bytes << copy.rdbuf();
      undo.fRewritten.emplace_back(fields[1], bytes.str());
    }
  }
  in.close();
  // A move killed before it was done is no move to take back.
  std::error_code ec;
  std::erase_if(undo.fMoves, [&](const auto& move) { return !fs::exists(fs::symlink_status(move.second, ec)); });
  // The conversion still running holds its previous structure, wherever it moved: not ours to take back.
  fs::path held = undo.fPrevious;
  for (const auto& [from, to] : undo.fMoves)
    if (from == undo.fPrevious) held = to;
  const int fd = ::open(held.c_str(), O_RDONLY | O_CLOEXEC);
  const bool running = fd >= 0 && ::flock(fd, LOCK_EX | LOCK_NB) != 0;
  if (fd >= 0) ::close(fd);
  if (running) return false;
  undo.fPlan = plan;
  const fs::path previous = undo.fPrevious;
  // All back, the plan goes with the copies it names (Revert).
  std::vector<std::string> left = undo.Revert();
  if (left.empty()) fs::remove(plan.string() + ".tmp", ec);
  if (outPrevious) *outPrevious = previous.string();
  if (outLeft) *outLeft = std::move(left);
  return true;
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
  // All back: the plan has nothing more to take back.
  if (failed.empty()) Keep();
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
  NoteConversionStep("structure-built");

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
  if (undo) {
    undo->NoteMoves(moves);
    // What the engine keeps beside the new structure once it is opened.
    for (const char* suffix : {"-journal", "-wal", "-shm"}) undo->NoteMadeLater(newPath.string() + suffix);
  }
  fs::remove(temporaryCatalog, ec);
  outNewFile = newPath.string();
  NoteConversionStep("structure-placed");
  return true;
}
