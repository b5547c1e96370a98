#include "tools/ChoiceListSources.h"

#include <algorithm>
#include <cstring>
#include <fstream>
#include <set>
#include <sstream>

#include "lists/VEnumManager.h"
#include "lists/VTree.h"
#include "lists/VTreeStorage.h"
#include "platform/fundus/VPtrStream.h"
#include "platform/fundus/VValueBag.h"
#include "resources/CPseudoResContainer.h"
#include "tools/SourceFileNames.h"
#include "tools/StructureSourceWriter.h"

using namespace nexa;
namespace fs = std::filesystem;

namespace {

constexpr size_t kIndentWidth = 2;
// The program's lists have names of up to 31 characters, and their items refer to numbers of 16 bits.
constexpr sLONG kMaxListNameLength = 31;

std::string LineOf(const fs::path& file, long line) { return file.string() + ":" + std::to_string(line); }

// An item's picture, after the last " | " of its line: picture n of the picture library, 'PICT'
// resource n or icon resource n, as the lists' items refer to them.
constexpr sLONG kLibraryPictureBase = 131072;
constexpr sLONG kPictureResourceBase = 65536;
const char kPictureMark[] = " | ";
const char kNoPicture[] = "no picture";
struct PictureWord {
  const char* word;
  sLONG base;
  sLONG maximum;
};
constexpr PictureWord kPictureWords[] = {{"library picture ", kLibraryPictureBase, 0x7FFFFFFF - kLibraryPictureBase},
                                         {"picture resource ", kPictureResourceBase, kPictureResourceBase},
                                         {"icon ", 0, kPictureResourceBase}};

// What follows the mark names a picture (or none): 1 read into the reference, 0 not a picture's
// words (the mark is part of the text), -1 a picture's words with a bad number.
int ReadPicture(const std::string& words, sLONG& reference) {
  if (words == kNoPicture) {
    reference = 0;
    return 1;
  }
  for (const PictureWord& w : kPictureWords) {
    const size_t length = std::strlen(w.word);
    if (words.compare(0, length, w.word) != 0) continue;
    const std::string number = words.substr(length);
    if (number.empty() || number.size() > 10 || number.find_first_not_of("0123456789") != std::string::npos) return -1;
    const long long n = std::stoll(number);
    if (n < 1 || n > w.maximum) return -1;
    reference = sLONG(w.base + n);
    return 1;
  }
  return 0;
}

std::string PictureWords(sLONG reference) {
  if (reference > kLibraryPictureBase) return "library picture " + std::to_string(reference - kLibraryPictureBase);
  if (reference > kPictureResourceBase) return "picture resource " + std::to_string(reference - kPictureResourceBase);
  return "icon " + std::to_string(reference);
}

// The item's text and picture of a line without its indent and trailing blanks.
bool SplitPicture(const std::string& item, std::string& text, sLONG& reference) {
  text = item;
  reference = 0;
  const size_t mark = item.rfind(kPictureMark);
  if (mark == std::string::npos) return true;
  const int read = ReadPicture(item.substr(mark + std::strlen(kPictureMark)), reference);
  if (read > 0) text = item.substr(0, mark);
  return read >= 0;
}

// The items of one file into the list; false (problems say where) when a line is bad.
bool ReadItems(const fs::path& file, const std::string& bytes, VTree& list, std::vector<std::string>& problems) {
  // The list each depth's items go to; the deepest is the last item's own list.
  std::vector<VRefPtr<VTree>> levels{VRefPtr<VTree>(&list)};
  VTreeItem* last = nullptr;  // held by its list
  sLONG reference = 0;
  std::istringstream lines(bytes);
  std::string line;
  for (long number = 1; std::getline(lines, line); ++number) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    const size_t first = line.find_first_not_of(" \t");
    if (first == std::string::npos) continue;
    if (line.find('\t') < first) {
      problems.push_back(LineOf(file, number) + ": items are indented with spaces, two for each level");
      return false;
    }
    if (first % kIndentWidth != 0) {
      problems.push_back(LineOf(file, number) + ": the indent is not a multiple of two spaces");
      return false;
    }
    const size_t depth = first / kIndentWidth;
    if (depth >= levels.size() + (last ? 1 : 0) || (depth == levels.size() && !last)) {
      problems.push_back(LineOf(file, number) + ": the item is indented more than one level below the item before it");
      return false;
    }
    if (depth == levels.size()) {
      VTree* sub = last->RetainSubList();
      if (!sub) {
        problems.push_back(LineOf(file, number) + ": the item cannot have a sub-list");
        return false;
      }
      levels.push_back(VRefPtr<VTree>::Adopt(sub));
    }
    levels.resize(depth + 1);
    const size_t end = line.find_last_not_of(" \t");
    if (++reference > 32767) {
      problems.push_back(LineOf(file, number) + ": a list has at most 32767 items");
      return false;
    }
    std::string text;
    sLONG picture = 0;
    if (!SplitPicture(line.substr(first, end - first + 1), text, picture)) {
      problems.push_back(LineOf(file, number) + ": the item's picture is \"library picture N\", \"picture resource N\", \"icon N\" or \"no picture\"");
      return false;
    }
    last = levels.back()->AddNewItem(VString(text.c_str()), reference, picture, nullptr, 0);
    last->Release();
  }
  return true;
}

bool ReadDirectory(const CPseudoResContainer& container, VValueBag& bag) {
  std::vector<uBYTE> bytes;
  if (container.GetResource(kResType_ChoiceListDirectory, 0, bytes) != 0 || bytes.empty()) return false;
  VConstPtrStream stream(bytes.data(), bytes.size());
  if (stream.OpenReading() != VE_OK) return false;
  const VError err = bag.ReadFromStream(&stream);
  stream.CloseReading();
  return err == VE_OK;
}

std::vector<VRefPtr<VEnumInfo>> EntriesOf(const VValueBag& directory) {
  std::vector<VRefPtr<VEnumInfo>> entries;
  const VBagArray* stored = directory.GetElements(VString("Enum"));
  for (VIndex i = 1; stored && i <= stored->GetCount(); ++i)
    if (VRefPtr<VEnumInfo> info = NewEnumInfoFromBag(*stored->GetNth(i))) entries.push_back(info);
  return entries;
}

std::string NameOf(const VEnumInfo& entry) {
  VString name;
  entry.GetName(name);
  return name.ToUTF8();
}

void WriteItems(const VTree& list, size_t depth, std::string& out) {
  for (sLONG i = 1; i <= list.GetItemCount(); ++i) {
    const VTreeItem* item = list.GetItemAt(i);
    const std::string text = item->GetTextRef().ToUTF8();
    out += std::string(depth * kIndentWidth, ' ') + text;
    std::string read;
    sLONG picture = 0;
    if (item->GetIconRef() > 0) {
      out += kPictureMark + PictureWords(item->GetIconRef());
    } else if (!SplitPicture(text, read, picture) || read != text) {
      // A text that ends as a picture's words would read back as that picture.
      out += std::string(kPictureMark) + kNoPicture;
    }
    out += "\n";
    if (item->HasChildren()) WriteItems(*item->GetSubList(), depth + 1, out);
  }
}

}  // namespace

bool StoreChoiceListSources(const fs::path& sourceFolder, CPseudoResContainer& container, std::vector<std::string>& problems) {
  const fs::path folder = sourceFolder / "choicelists";
  std::vector<fs::path> files;
  if (!ListSourceFiles(folder, ".txt", files, problems)) return false;
  // Lists stored before (none in a new structure) keep their numbers; a name is found whatever its case.
  VValueBag directory;
  ReadDirectory(container, directory);
  std::vector<VRefPtr<VEnumInfo>> entries = EntriesOf(directory);
  bool ok = true;
  std::vector<std::pair<VString, fs::path>> names;
  for (const fs::path& file : files) {
    const VString name(file.stem().string().c_str());
    if (name.IsEmpty() || name.GetLength() > kMaxListNameLength) {
      problems.push_back(file.string() + ": a choice list name has 1 to 31 characters");
      ok = false;
      continue;
    }
    auto same = std::find_if(names.begin(), names.end(), [&](const auto& n) { return n.first.EqualToString(name, false); });
    if (same != names.end()) {
      problems.push_back(file.string() + ": the choice list name is the name of " + same->second.filename().string());
      ok = false;
      continue;
    }
    names.emplace_back(name, file);
    std::string bytes;
    if (!ReadSourceBytes(file, bytes)) {
      problems.push_back(file.string() + ": cannot be read");
      ok = false;
      continue;
    }
    if (bytes.size() >= 3 && bytes.compare(0, 3, "\xEF\xBB\xBF") == 0) bytes.erase(0, 3);
    if (long bad = FirstBadUTF8Line(bytes)) {
      problems.push_back(LineOf(file, bad) + ": the text is not UTF-8");
      ok = false;
      continue;
    }
    auto list = VRefPtr<VTree>::Adopt(new VTree(nullptr));
    if (!ReadItems(file, bytes, *list, problems)) {
      ok = false;
      continue;
    }
    const std::vector<uBYTE> content = NewTreeBytesHandle(list.Get());
    auto known = std::find_if(entries.begin(), entries.end(), [&](const VRefPtr<VEnumInfo>& e) {
      VString entryName;
      e->GetName(entryName);
      return entryName.EqualToString(name, false);
    });
    const sLONG id = known != entries.end() ? (*known)->GetID() : container.UniqueID(kResType_ChoiceList);
    if (content.empty() || id <= 0 || id > 32767 ||
        container.WriteResource(kResType_ChoiceList, id, content.data(), content.size()) != 0) {
      problems.push_back(file.string() + ": the choice list cannot be stored");
      ok = false;
      continue;
    }
    if (known == entries.end()) entries.push_back(VRefPtr<VEnumInfo>::Adopt(new VEnumInfo(id, name)));
  }
  if (!ok || names.empty()) return ok;
  VValueBag written;
  for (const VRefPtr<VEnumInfo>& entry : entries) entry->WriteToBag(*written.AddElement(VString("Enum")));
  VPtrStream stream;
  if (stream.OpenWriting() != VE_OK || written.WriteToStream(&stream) != VE_OK ||
      container.WriteResource(kResType_ChoiceListDirectory, 0, stream.GetDataPtr(), size_t(stream.GetDataSize())) != 0) {
    problems.push_back(folder.string() + ": the choice lists' directory cannot be stored");
    ok = false;
  }
  stream.CloseWriting();
  return ok;
}

StoredChoiceLists KeepStoredChoiceLists(const CPseudoResContainer& container) {
  StoredChoiceLists kept;
  if (container.GetResource(kResType_ChoiceListDirectory, 0, kept.directory) != 0) kept.directory.clear();
  for (sLONG id : container.GetResourceIDs(kResType_ChoiceList))
    container.GetResource(kResType_ChoiceList, id, kept.lists[id]);
  return kept;
}

bool JoinImportedChoiceLists(CPseudoResContainer& container, const StoredChoiceLists& kept, const fs::path& indexFile,
                             std::vector<std::string>& problems) {
  if (kept.directory.empty()) return true;
  VValueBag before, after;
  {
    VConstPtrStream stream(kept.directory.data(), kept.directory.size());
    if (stream.OpenReading() != VE_OK || before.ReadFromStream(&stream) != VE_OK) return true;
  }
  const std::vector<VRefPtr<VEnumInfo>> ours = EntriesOf(before);
  const auto ourName = [&ours](sLONG id) {
    for (const VRefPtr<VEnumInfo>& e : ours)
      if (e->GetID() == id) return NameOf(*e);
    return std::string();
  };
  bool ok = true;
  for (const auto& [id, bytes] : kept.lists) {
    std::vector<uBYTE> now;
    if (container.GetResource(kResType_ChoiceList, id, now) == 0 && now == bytes) continue;
    problems.push_back(indexFile.string() + ": its choice list " + std::to_string(id) + " would replace the list " +
                       ourName(id) + " of choicelists/");
    ok = false;
  }
  std::vector<uBYTE> directory;
  if (container.GetResource(kResType_ChoiceListDirectory, 0, directory) != 0 || directory == kept.directory) return ok;
  // The index brought a directory of its own: its lists are added to ours.
  std::vector<VRefPtr<VEnumInfo>> joined = ours;
  if (ReadDirectory(container, after))
    for (const VRefPtr<VEnumInfo>& theirs : EntriesOf(after)) {
      VString name;
      theirs->GetName(name);
      bool same = false;
      for (const VRefPtr<VEnumInfo>& mine : ours) {
        VString mineName;
        mine->GetName(mineName);
        const bool sameName = mineName.EqualToString(name, false);
        if (sameName && mine->GetID() == theirs->GetID()) {
          same = true;
        } else if (sameName || mine->GetID() == theirs->GetID()) {
          problems.push_back(indexFile.string() + ": its choice list " + std::to_string(theirs->GetID()) + " \"" +
                             name.ToUTF8() + "\" has the " + (sameName ? "name" : "number") + " of the list " +
                             NameOf(*mine) + " of choicelists/");
          ok = false;
          same = true;
        }
      }
      if (!same) joined.push_back(theirs);
    }
  if (!ok) return false;
  VValueBag written;
  for (const VRefPtr<VEnumInfo>& entry : joined) entry->WriteToBag(*written.AddElement(VString("Enum")));
  VPtrStream stream;
  const bool stored = stream.OpenWriting() == VE_OK && written.WriteToStream(&stream) == VE_OK &&
                      container.WriteResource(kResType_ChoiceListDirectory, 0, stream.GetDataPtr(),
                                              size_t(stream.GetDataSize())) == 0;
  stream.CloseWriting();
  if (!stored) problems.push_back(indexFile.string() + ": the choice lists' directory cannot be stored");
  return stored;
}

std::map<std::string, sLONG> StoredChoiceListNumbers(const CPseudoResContainer& container) {
  std::map<std::string, sLONG> out;
  VValueBag directory;
  if (!ReadDirectory(container, directory)) return out;
  const VBagArray* entries = directory.GetElements(VString("Enum"));
  for (VIndex i = 1; entries && i <= entries->GetCount(); ++i)
    if (VRefPtr<VEnumInfo> info = NewEnumInfoFromBag(*entries->GetNth(i))) {
      VString name;
      info->GetName(name);
      out[name.ToUTF8()] = info->GetID();
    }
  return out;
}

bool WriteChoiceListSources(const CPseudoResContainer& container, const fs::path& folder, std::vector<std::string>& problems) {
  const std::map<std::string, sLONG> lists = StoredChoiceListNumbers(container);
  if (lists.empty()) return true;
  std::error_code ec;
  fs::create_directories(folder / "choicelists", ec);
  std::set<std::string> written;
  for (const auto& [name, id] : lists) {
    std::vector<uBYTE> bytes;
    VRefPtr<VTree> list;
    if (container.GetResource(kResType_ChoiceList, id, bytes) == 0) list = VRefPtr<VTree>::Adopt(ReadStoredTree(bytes, nullptr));
    if (!list) {
      problems.push_back("choice list " + std::to_string(id) + " \"" + name + "\": its content cannot be read");
      continue;
    }
    std::string file = name;
    if (!IsPlainFileName(file)) {
      // Written under its number, so that nothing of it is lost.
      problems.push_back("choice list " + std::to_string(id) + ": its name \"" + name +
                         "\" cannot be a file name: written as List" + std::to_string(id) + ".txt");
      file = "List" + std::to_string(id);
    }
    if (!written.insert(file).second) file += "_" + std::to_string(id);
    std::string text;
    WriteItems(*list, 0, text);
    std::ofstream out(folder / "choicelists" / (file + ".txt"), std::ios::binary);
    out << text;
    if (!out) problems.push_back("choicelists/" + file + ".txt: cannot be written");
  }
  return problems.empty();
}

int WriteChoiceListSourcesOfStructure(const std::string& structureFile, const std::string& folder) {
  return WriteSourcesOfStructure(structureFile, [&](const CPseudoResContainer& container, std::vector<std::string>& problems) {
    return WriteChoiceListSources(container, folder, problems);
  });
}
