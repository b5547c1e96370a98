#include "maintenance/conversion/VConversionResourceFilter.h"

#include <algorithm>
#include <cstring>
#include <initializer_list>
#include <memory>

#include "legacy/compat/MacCharset.h"
#include "legacy/compat/ResourceSwapping.h"
#include "legacy/compat/VSwapMgr.h"
#include "maintenance/conversion/LegacyFormLayout.h"
#include "maintenance/conversion/LegacyMethodCode.h"
#include "maintenance/conversion/VDatabaseConverter2004.h"
#include "platform/fundus/VProgressIndicator.h"
#include "platform/fundus/VPtrStream.h"
#include "platform/fundus/VValueBag.h"
#include "platform/pictor/VPicture.h"
#include "resources/CPseudoResContainer.h"
#include "resources/QzResourceTypes.h"
#include "resources/VLegacyResourceFile.h"
#include "resources/VStyleSheetManager_resource.h"
#include "runtime/QzStringLists.h"
#include "security/VSecurityLegacy.h"

using namespace nexa;

namespace {

using Bytes = std::vector<uBYTE>;

constexpr OsType Code(const char (&code)[5]) { return FourCharCode(code); }
constexpr OsType kPictureResourceType = Code("QPCT");  // a picture of the library, by its number

bool IsTypeIn(OsType type, std::initializer_list<OsType> types) {
  return std::find(types.begin(), types.end(), type) != types.end();
}

sLONG StoredWord(const Bytes& b, size_t at) { return at + 2 <= b.size() ? sWORD(uWORD(b[at] << 8 | b[at + 1])) : 0; }
sLONG StoredLong(const Bytes& b, size_t at) {
  return at + 4 <= b.size() ? sLONG(uLONG(b[at]) << 24 | uLONG(b[at + 1]) << 16 | uLONG(b[at + 2]) << 8 | b[at + 3]) : 0;
}
uBYTE StoredByte(const Bytes& b, size_t at) { return at < b.size() ? b[at] : 0; }

// Written in the machine's order, as the new store keeps everything.
void PutMachineLong(Bytes& b, size_t at, sLONG v) { std::memcpy(&b[at], &v, 4); }
void PutMachineWord(Bytes& b, size_t at, sLONG v) {
  const sWORD w = sWORD(v);
  std::memcpy(&b[at], &w, 2);
}
void AppendMachineLong(Bytes& b, sLONG v) {
  b.resize(b.size() + 4);
  PutMachineLong(b, b.size() - 4, v);
}

VString StoredPascalText(const Bytes& b) {
  VString out;
  if (b.empty()) return out;
  const size_t length = std::min<size_t>(b[0], b.size() - 1);
  if (!MacStringToVString(reinterpret_cast<const char*>(b.data() + 1), sLONG(length), out)) out.Clear();
  return out;
}

// The 'FORM' chunk tag in either byte order.
bool IsCurrentForm(const Bytes& b) {
  return b.size() >= 4 && ((b[0] == 'F' && b[1] == 'O' && b[2] == 'R' && b[3] == 'M') ||
                           (b[0] == 'M' && b[1] == 'R' && b[2] == 'O' && b[3] == 'F'));
}

// Comments when no converter is installed: this program has no conversion of its own for them.
bool IsUnconverted(OsType dispatch) { return IsTypeIn(dispatch, {Code("HExx"), Code("xxHE")}); }

// The picture library's index of the previous format: a 16-bit count, then 34-byte entries (the
// name in 32 bytes, the 16-bit picture number), in the machine's order.
bool IsLegacyPictureIndex(const Bytes& data) {
  if (data.size() < 2) return false;
  sWORD count = 0;
  std::memcpy(&count, data.data(), 2);
  return count >= 0 && data.size() == 2 + 34 * size_t(count);
}

bool Dropped(OsType type, sLONG id, const Bytes& data) {
  if (IsTypeIn(type, {Code("cmps"), Code("dbpr"), Code("dbws"), Code("mem!"), Code("stru"), Code("brkp"), Code("QATZ"), Code("atbl"), Code("WLQZ"),
                   Code("ENQZ"), Code("FIQZ"), Code("LAYC"), Code("#GMO"), Code("#MOD"), Code("MODQ"), Code("MX86"), Code("MPPC"), Code("MEQZ"),
                   Code("path"), Code("hmpg")}))
    return true;
  if ((type == Code("comp") && id == 1) || (type == Code("form") && id == 512) || (type == Code("XXQZ") && id == 256) ||
      (type == Code("TRI2") && id == -3))
    return true;
  if (IsTypeIn(type, {Code("tmpf"), Code("tmpm"), Code("DICS")}) && id == -1) return true;
  if (IsTypeIn(type, {Code("PSQZ"), Code("WNQZ"), Code("CRCM"), Code("CPEL"), Code("CMN#")}) && id == 0) return true;
  if (IsTypeIn(type, {Code("VLFG"), Code("MNFG")}) && id == -2) return true;
  if (type == Code("QZQZ") && (id == 2 || id == 3)) return true;
  // Per-table settings the catalog already holds.
  const char first = char(type >> 24), second = char(type >> 16);
  if ((first == 'Q' && second == 'T') || (first == 'F' && second == 'i')) return true;
  return (first == 'l' && data.size() == 14) || (first == 'f' && data.size() == 48) || (first == 'm' && data.size() == 8);
}

}  // namespace

sLONG RenumberLegacyCharacterSet(sLONG code) {
  static const sLONG kCodes[] = {1005, 1000, 1002, 1003, 7, 7, 103, 105, 111, 107, 113, 1013, 1014};
  return code >= 0 && code <= 12 ? kCodes[code] : 7;
}

namespace {

LegacyResourceConverterFactory gConverterFactory = nullptr;


}  // namespace

void SetLegacyResourceConverterFactory(LegacyResourceConverterFactory factory) { gConverterFactory = factory; }

bool LegacyBagToBytes(const VValueBag& bag, Bytes& out) {
  VPtrStream stream;
  if (stream.OpenWriting() != VE_OK) return false;
  const VError err = bag.WriteToStream(&stream);
  stream.CloseWriting();
  if (err != VE_OK) return false;
  const auto* bytes = static_cast<const uBYTE*>(stream.GetDataPtr());
  out.assign(bytes, bytes + stream.GetDataSize());
  return true;
}

VConversionResourceFilter::VConversionResourceFilter(const VLegacyResourceFile* old, sLONG major,
                                                     const VDatabaseConverter2004* converter, CPseudoResContainer* storage)
    : fOld(old),
      fMajor(major),
      fConverter(converter),
      fStorage(storage),
      fConverters(gConverterFactory ? gConverterFactory(old, major) : nullptr) {}

bool VConversionResourceFilter::RebuildMainRecord(const Bytes& old, Bytes& out) const {
  if (!fConverter) return false;
  const sLONG tables = StoredWord(old, 0);
  if (tables != fConverter->CountTables()) return false;
  const std::vector<const VLegacyTableDefinition*> subtables = fConverter->GetSubtables();
  const size_t count = size_t(tables) + subtables.size();
  // The old record holds one 14-byte entry per table, the first at 78.
  if (old.size() < 64 + 14 * (size_t(tables) + 1)) return false;
  out.assign(94 + 24 * count, 0);
  PutMachineWord(out, 0, StoredWord(old, 10));
  PutMachineWord(out, 2, sLONG(count));
  PutMachineLong(out, 4, 20);
  PutMachineLong(out, 8, std::max<sLONG>(StoredByte(old, 5), 14));
  PutMachineLong(out, 48, StoredLong(old, 48));
  PutMachineLong(out, 52, StoredLong(old, 52));
  PutMachineLong(out, 56, StoredWord(old, 66));
  PutMachineWord(out, 60, uWORD(StoredWord(old, 68)));
  const uWORD flags = uWORD(StoredWord(old, 2));
  out[64] = uBYTE((flags >> 12) & 1);
  out[65] = (flags & 0x0200) == 0 ? 1 : 0;
  // The byte at 2 is the word's low-order byte, as the record reads in the machine's order.
  out[66] = uBYTE((flags >> 7) & 1);
  out[68] = uBYTE((flags >> 5) & 1);
  out[72] = StoredByte(old, 6);
  out[75] = StoredByte(old, 9);
  out[77] = StoredByte(old, 71);
  for (size_t k = 0; k < 4; ++k) out[78 + k] = StoredByte(old, 74 + k);
  auto entry = [&](size_t k, const VLegacyTableDefinition* definition) {
    const size_t at = 94 + 24 * k;
    if (!definition) return;
    PutMachineLong(out, at + 16, definition->triggerMethod);
    PutMachineLong(out, at + 20, definition->formList);
  };
  for (sLONG k = 0; k < tables; ++k) {
    PutMachineLong(out, 94 + 24 * size_t(k) + 12, StoredWord(old, 64 + 14 * size_t(k + 1) + 10));
    entry(size_t(k), fConverter->GetTable(k + 1));
  }
  for (size_t s = 0; s < subtables.size(); ++s) entry(size_t(tables) + s, subtables[s]);
  return true;
}

bool VConversionResourceFilter::RewriteGroups(Bytes& data) const {
  const sLONG first = StoredWord(data, 0);
  if (first < 252 || first > 254 || data.size() < 4 || data.size() % 2 != 0) return false;
  Bytes out(4, 0);
  PutMachineWord(out, 0, 251);
  size_t at = 2;
  bool ended = false;
  while (at + 2 <= data.size()) {
    const sLONG code = StoredWord(data, at);
    if (code == -1) {
      ended = true;
      break;
    }
    const size_t operands = code == 24 || code == 26 || code == 30 ? 2 : code == 25 || code == 27 ? 3 : 1;
    if (at + 2 + operands * 2 > data.size()) break;
    const sLONG operand = StoredWord(data, at + 2);
    if (code == 1) {
      if (const sWORD number = fConverter->GetTableNumberOfResource(operand)) {
        AppendMachineLong(out, 1), AppendMachineLong(out, number);
        for (const VLegacyTableDefinition* sub : fConverter->GetSubtables())
          if (fConverter->GetTableKey(sub).first == number) AppendMachineLong(out, 1), AppendMachineLong(out, fConverter->GetNewTableNumber(sub));
      }
    } else if (code == 2 || code == 23) {
      AppendMachineLong(out, code), AppendMachineLong(out, operand);
    } else if (code == 24) {
      AppendMachineLong(out, 24), AppendMachineLong(out, StoredWord(data, at + 4));
    }
    at += 2 + operands * 2;
  }
  if (!ended) return false;
  AppendMachineLong(out, -1);
  data.swap(out);
  return true;
}

bool VConversionResourceFilter::FilterResource(OsType type, sLONG id, bool skip, Bytes& data, OsType& ioType,
                                               bool& ioContinue) {
  ioContinue = true;
  // Comment resources are told by the two letters at either end of their type.
  OsType dispatch = type;
  if (char(type >> 24) == 'H' && char(type >> 16) == 'E' && type != Code("HEQZ")) dispatch = Code("HExx");
  else if (char(type >> 8) == 'H' && char(type) == 'E') dispatch = Code("xxHE");
  if (skip) {
    ++fSkipped;
    return false;
  }
  if (dispatch == Code("path") || dispatch == Code("hmpg")) {
    (dispatch == Code("path") ? fWebFolders : fHomePages)[id] = StoredPascalText(data);
    return false;
  }
  if (Dropped(dispatch, id, data)) return false;
  if (dispatch == Code("PRQZ")) {
    // Another id is a kept earlier version of the record, which the new store would take for one
    // of the new layout, and whose groups the users' conversion does not renumber: left out (the
    // store keeps its own earlier version from the next change on).
    if (id != 0) return false;
    Bytes rebuilt;
    if (!RebuildMainRecord(data, rebuilt)) {
      ioContinue = false;
      return false;
    }
    data.swap(rebuilt);
    return true;
  }
  if (dispatch == Code("cset") && id == -1 && data.size() == 4) {
    const sLONG code = RenumberLegacyCharacterSet(StoredLong(data, 0));
    PutMachineLong(data, 0, code);
    return true;
  }
  if (dispatch == Code("DBPR") && id == 0) {
    Bytes wide(64, 0);
    for (size_t k = 0; k < 16 && 2 * k + 2 <= data.size(); ++k) {
      const sLONG v = StoredWord(data, 2 * k);
      PutMachineLong(wide, 4 * k, v == -1 ? 0 : v);
    }
    data.swap(wide);
    return true;
  }
  if (dispatch == Code("#GRP") && fConverter) return RewriteGroups(data);
  if (dispatch == Code("PAQZ") || dispatch == Code("grac")) {
    if (data.empty()) return false;
    if (dispatch == Code("grac")) {
      if (data.size() < 4) return false;
      const sLONG group = StoredLong(data, 0);
      // The SQL schema's access of the previous format: the default schema's groups now.
      if (id >= 3002 && id <= 3004) {
        fSchemaAccess[id] = group;
        return false;
      }
      PutMachineLong(data, 0, group);
      ioContinue = ConvertLegacyResource(fStorage, type, id, data.data(), data.size(), false);
      return ioContinue;
    }
    // The users' block becomes a part of the store of its own; the block itself is not kept.
    if (!SwapLegacyBlock(true, data.data(), data.size(), true)) {
      ioContinue = false;
      return false;
    }
    ioContinue = ConvertLegacyResource(fStorage, type, id, data.data(), data.size(), fMajor < 15);
    return false;
  }
  if (IsTypeIn(dispatch, {Code("BAQZ"), Code("LIBA"), Code("MENQ"), Code("STQZ"), Code("LEQZ"), Code("List"), Code("HExx"),
                          Code("xxHE")})) {
    if (fConverters && fConverters->Convert(type, id, data)) return true;
    if (!fConverters || !IsTypeIn(dispatch, {Code("BAQZ"), Code("LIBA"), Code("MENQ")})) fNotConverted.emplace_back(type, id);
    return false;
  }
  if (dispatch == Code("CCQZ")) {
    if (ConvertLegacyMethodCode(data)) {
      ioType = kResType_MethodCode;
      return true;
    }
    fNotConverted.emplace_back(type, id);
    return false;
  }
  // The form lists and the method list: their layouts are the upper layers'; one that cannot be
  // read stops the copy, so that no structure is made without its forms or methods.
  if (IsTypeIn(dispatch, {Code("TFQZ"), Code("TPQZ")})) {
    if (data.empty()) return false;  // nothing listed: the database makes the list it needs
    if (!fConverters) {
      fNotConverted.emplace_back(type, id);
      return false;
    }
    ioContinue = fConverters->Convert(type, id, data);
    return ioContinue;
  }
  if (dispatch == Code("PIC#")) {
    // Its entries are read by the library itself, which rewrites the index at its first load.
    SwapResourceByType(1, type, sLONG(data.size()), data.data());
    if (IsLegacyPictureIndex(data)) return true;
    fNotConverted.emplace_back(type, id);
    return false;
  }
  if (dispatch == Code("FOQZ")) {
    // A chunked layout is read in either order; one of object records only in the machine's.
    if (!IsCurrentForm(data)) {
      fForms.push_back(id);
      Bytes stored = data;
      if (!SwapLegacyFormLayout(data)) data.swap(stored);
    }
    return true;
  }
  if (IsTypeIn(dispatch, {Code("Stl#"), Code("Stlx")})) {
    VStyleSheetManager_resource sheets(nullptr);
    VValueBag bag;
    Bytes converted;
    if (sheets.ImportLegacyStyleSheets(data)) {
      sheets.SaveStyleSheetsToBag(bag);
      if (LegacyBagToBytes(bag, converted)) {
        data.swap(converted);
        ioType = Code("StlN");
        return true;
      }
    }
    fNotConverted.emplace_back(type, id);
    return false;
  }
  if (IsUnconverted(dispatch)) {
    fNotConverted.emplace_back(type, id);
    return false;
  }
  if (!data.empty()) SwapResourceByType(1, type, sLONG(data.size()), data.data());
  ioType = type;
  return true;
}

bool VConversionResourceFilter::WriteWebHosts(CPseudoResContainer& store) const {
  bool written = true;
  for (const auto& [oldID, newID] : {std::pair<sLONG, sLONG>{-1, 1}, std::pair<sLONG, sLONG>{-101, 101}}) {
    const auto folder = fWebFolders.find(oldID);
    const auto page = fHomePages.find(oldID);
    if (folder == fWebFolders.end() && page == fHomePages.end()) continue;
    auto bag = VRefPtr<VValueBag>::Adopt(new VValueBag);
    VValueBag* host = bag->AddElement(VString("WebVirtualHost"));
    host->SetLong(VString("Id"), 0);
    host->SetString(VString("DisplayName"), VString("Default"));
    host->SetString(VString("WebFolder"), folder == fWebFolders.end() ? VString() : folder->second);
    host->SetString(VString("IndexFile"), page == fHomePages.end() ? VString() : page->second);
    Bytes bytes;
    written = LegacyBagToBytes(*bag, bytes) && store.WriteResource(Code("vhos"), newID, bytes.data(), bytes.size()) == 0 && written;
  }
  return written;
}

bool VConversionResourceFilter::CopyLegacyForkSettings(const VLegacyResourceFile& own, CPseudoResContainer& store) const {
  Bytes bytes;
  bool written = true;
  const auto write = [&](OsType type, sLONG id, const void* data, size_t size) {
    written = store.WriteResource(type, id, data, size) == 0 && written;
  };
  if (own.GetResource(Code("WEDD"), 0, bytes) && !bytes.empty()) {
    bytes.resize(std::min<size_t>(bytes.size(), size_t(bytes[0]) + 1));
    write(Code("WEDD"), -1, bytes.data(), bytes.size());
  }
  if (own.GetResource(Code("CUST"), 0, bytes) && !bytes.empty()) {
    const uBYTE progress = StoredWord(bytes, 70) == 1 ? 1 : 0;
    write(Code("PRPG"), -1, &progress, 1);
    const bool noSplash = StoredWord(bytes, 26) == 2 && StoredWord(bytes, 28) == -1 && StoredWord(bytes, 30) == -1 &&
                          StoredWord(bytes, 32) == 1 && StoredWord(bytes, 34) == 1;
    const uBYTE splash = noSplash ? 0 : 1;
    write(Code("SHCW"), -1, &splash, 1);
    Bytes keys(12, 0);
    for (size_t k = 0; k < 6; ++k) PutMachineWord(keys, 2 * k, StoredWord(bytes, 6 + 2 * k));
    write(Code("KEYS"), -1, keys.data(), keys.size());
  }
  const sLONG on = 1;
  write(Code("wsla"), -1, &on, 4);
  write(Code("wsla"), -101, &on, 4);
  if (store.GetResourceIDs(Code("#GRP")).empty()) written = CopyGroupLists(own, store) && written;
  return written;
}

bool VConversionResourceFilter::CopyGroupLists(const VLegacyResourceFile& own, CPseudoResContainer& store) const {
  bool written = true;
  for (sLONG i = 1, n = own.CountResources(Code("#GRP")); i <= n && fConverter; ++i) {
    Bytes data;
    sWORD id = 0;
    VString name;
    if (!own.GetIndexedResource(Code("#GRP"), i, data, &id, &name) || !RewriteGroups(data)) continue;
    written = store.WriteResource(Code("#GRP"), id, data.data(), data.size(), name.IsEmpty() ? nullptr : &name) == 0 && written;
  }
  if (store.HasResource(Code("#GRP"), 0)) return written;
  Bytes empty{0, 252, 0xFF, 0xFF};
  if (fConverter && !RewriteGroups(empty)) return written;
  if (!fConverter) empty = {251, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF};
  VString name;
  LookupIndexedString(name, 437, 33);
  return store.WriteResource(Code("#GRP"), 0, empty.data(), empty.size(), &name) == 0 && written;
}

bool VConversionResourceFilter::ConvertPictureLibrary(CPseudoResContainer& store) const {
  Bytes index;
  if (!fOld || store.GetResource(Code("PIC#"), 128, index) != 0 || !IsLegacyPictureIndex(index)) return true;
  bool written = true;
  for (size_t at = 2; at < index.size(); at += 34) {
    sWORD number = 0;
    std::memcpy(&number, &index[at + 32], 2);
    Bytes mac;
    if (number <= 0 || store.HasResource(kPictureResourceType, number) || !fOld->GetResource(Code("PICT"), number, mac) ||
        mac.empty())
      continue;
    VPicture picture;
    picture.FromMacPicHandle(mac.data(), mac.size());
    std::vector<uint8_t> blob;
    if (picture.IsEmpty() || picture.SaveToBlob(blob) != VE_OK) continue;
    written = store.WriteResource(kPictureResourceType, number, blob.data(), blob.size()) == 0 && written;
  }
  return written;
}

bool VConversionResourceFilter::WriteFormList(CPseudoResContainer& store) const {
  if (fForms.empty()) return true;
  Bytes ids;
  for (sLONG id : fForms) AppendMachineLong(ids, id);
  return store.WriteResource(kResType_FormsToConvert, 1, ids.data(), ids.size()) == 0;
}

bool CopyLegacyResources(const VLegacyResourceFile& old, VConversionResourceFilter& filter, CPseudoResContainer& store,
                         VProgressIndicator* progress) {
  sLONG8 done = 0;
  for (sLONG t = 1; t <= old.CountTypes(); ++t) {
    OsType type = 0;
    if (!old.GetIndType(t, type)) return false;
    for (sLONG i = 1, n = old.CountResources(type); i <= n; ++i) {
      Bytes data;
      sWORD id = 0;
      VString name;
      if (progress && !progress->Progress(++done)) return false;
      if (!old.GetIndexedResource(type, i, data, &id, &name)) return false;
      OsType outType = type;
      bool goOn = true;
      const bool copy = filter.FilterResource(type, id, false, data, outType, goOn);
      if (!goOn) return false;
      if (copy && store.WriteResource(outType, id, data.data(), data.size(), name.IsEmpty() ? nullptr : &name) != 0)
        return false;
    }
  }
  return true;
}
