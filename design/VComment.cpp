#include "design/VComment.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "database/StructureProperties.h"
#include "database/VDBQzTableProxy.h"
#include "database/VQzDatabase.h"
#include "platform/storex/CDBQzBaseContext.h"
#include "platform/storex/CDBQzTable.h"
#include "platform/fundus/VIntlMgr.h"
#include "platform/fundus/VTextConverters.h"
#include "platform/fundus/VTime.h"
#include "platform/tagwork/VPreferences.h"
#include "platform/tagwork/VRTFText.h"
#include "platform/tagwork/VSpanTextParser.h"
#include "legacy/compat/MacCharset.h"
#include "resources/CPseudoResContainer.h"
#include "resources/CPseudoResManager.h"
#include "resources/VLegacyConversions.h"
#include "resources/VQzUserLockManager.h"
#include "security/VSecurityManager.h"

using namespace nexa;

namespace {

constexpr char kLegacySignature[4] = {'C', 'M', 'T', '2'};
constexpr size_t kBlobHeader = 12, kBlobTrailer = 16;

uLONG Swap32(uLONG v) { return __builtin_bswap32(v); }

uLONG ReadLong(const uBYTE* p, bool swap) {
  uLONG value;
  std::memcpy(&value, p, 4);
  return swap ? Swap32(value) : value;
}

void PutLong(std::vector<uBYTE>& out, uLONG value) {
  const size_t at = out.size();
  out.resize(at + 4);
  std::memcpy(out.data() + at, &value, 4);
}

VString SpanToRTF(const VString& span) {
  VString rtf;
  if (!ConvertSpanTextToRTF(span, rtf)) {
    // Not span text: the characters as they are.
    WriteRTF(span, {}, {}, rtf);
  }
  return rtf;
}

bool ReadLegacyCommentRTF(std::vector<uBYTE> bytes, VString& outRTF);

// The RTF of what a resource holds: the current blob, the earlier "CMT2" span text, or a blob of
// the previous format (read so that saving the comment does not drop it unseen).
VString ReadResourceComment(VQzDatabase& database, OsType kind, sLONG id) {
  std::vector<uBYTE> bytes;
  CPseudoResManager* resources = database.GetPseudoResourceManager();
  if (!resources || !resources->GetResource(kind, id, bytes)) return VString();
  VString rtf;
  if (ParseCommentBlob(bytes.data(), bytes.size(), rtf)) return rtf;
  if (bytes.size() >= sizeof kLegacySignature && std::memcmp(bytes.data(), kLegacySignature, 4) == 0) {
    VString span;
    span.FromUTF8(std::string(reinterpret_cast<const char*>(bytes.data()) + 4, bytes.size() - 4));
    return span.IsEmpty() ? VString() : SpanToRTF(span);
  }
  VString legacy;
  ReadLegacyCommentRTF(std::move(bytes), legacy);
  return legacy;
}

}  // namespace

std::vector<uBYTE> MakeCommentBlob(const VString& rtf) {
  std::vector<uBYTE> out;
  const uLONG bytes = uLONG(rtf.GetLength()) * 2;
  out.reserve(kBlobHeader + bytes + kBlobTrailer);
  PutLong(out, kCommentBlobTag);
  PutLong(out, kCommentBlobVersion);
  PutLong(out, bytes);
  const size_t at = out.size();
  out.resize(at + bytes);
  if (bytes) std::memcpy(out.data() + at, rtf.GetCPointer(), bytes);
  out.resize(out.size() + kBlobTrailer, 0);
  return out;
}

bool ParseCommentBlob(const uBYTE* data, size_t size, VString& outRTF) {
  if (!data || size < kBlobHeader + kBlobTrailer) return false;
  const uLONG tag = ReadLong(data, false);
  const bool swap = tag != kCommentBlobTag;
  if (swap && Swap32(tag) != kCommentBlobTag) return false;
  if (ReadLong(data + 4, swap) != uLONG(kCommentBlobVersion)) return false;
  const uLONG bytes = ReadLong(data + 8, swap);
  // The length is checked against what is there before anything is read.
  if (bytes % 2 != 0 || bytes > size - kBlobHeader - kBlobTrailer) return false;
  std::u16string text(bytes / 2, u'\0');
  if (bytes) std::memcpy(text.data(), data + kBlobHeader, bytes);
  if (swap)
    for (char16_t& unit : text) unit = char16_t(__builtin_bswap16(uWORD(unit)));
  outRTF = VString(reinterpret_cast<const UniChar*>(text.data()), sLONG(text.size()));
  return true;
}

VComment::VComment(VQzDatabase* database, OsType kind, sLONG id, VQzUserLock* lock, const VString& rtf)
    : fDatabase(database), fText(rtf), fKind(kind), fID(id), fLock(lock) {}

VComment::VComment(VQzDatabase* database, VDBQzTableProxy* table, sLONG field, sLONG token, const VString& rtf)
    : fDatabase(database), fText(rtf), fTable(table), fField(field), fToken(token) {}

VComment::~VComment() {
  if (fToken != 0 && fDatabase && fTable) {
    CPseudoResManager* resources = fDatabase->GetPseudoResourceManager();
    CDBQzBaseContext* owner = resources ? resources->GetDesignLockOwner() : nullptr;
    VRefPtr<CDBQzTable> table = fTable->RetainEngineTable();
    if (owner && table) {
      if (fField > 0) {
        if (VRefPtr<CDBQzField> field = fTable->RetainField(fField)) owner->UnlockFieldStructure(*field);
      } else {
        owner->UnlockTableStructure(*table);
      }
    }
  }
  if (fLock) fLock->Release();
}

void VComment::GetText(VString& out, sLONG format) const {
  switch (format) {
    case kPlainText: {
      std::vector<VTextStyle> styles;
      std::vector<VTextReference> references;
      if (!IsRTFText(fText) || !ReadRTF(fText, out, styles, references)) out = fText;
      return;
    }
    case kRTFText:
      out = IsRTFText(fText) || fText.IsEmpty() ? fText : SpanToRTF(fText);
      return;
    case kMultiStyleText:
      if (!IsRTFText(fText) || !ConvertRTFToSpanText(fText, out)) out = fText;
      return;
    default:
      return;
  }
}

void VComment::SetText(const VString& text, sLONG format) {
  VString rtf;
  if (format == kRTFText)
    rtf = text;
  else if (format == kMultiStyleText)
    rtf = text.IsEmpty() ? VString() : SpanToRTF(text);
  else
    return;
  if (rtf.EqualToStringRaw(fText)) return;
  fText = rtf;
  fModified = true;
}

void VComment::AppendComment(const VComment& other) {
  VString plain, otherPlain;
  std::vector<VTextStyle> styles, otherStyles;
  std::vector<VTextReference> references, otherReferences;
  if (!fText.IsEmpty()) ReadRTF(fText, plain, styles, references);
  if (!other.fText.IsEmpty()) ReadRTF(other.fText, otherPlain, otherStyles, otherReferences);
  const sLONG offset = plain.GetLength();
  for (VTextStyle& style : otherStyles) {
    style.SetRange(style.GetBegin() + offset, style.GetEnd() + offset);
    styles.push_back(style);
  }
  plain.AppendString(otherPlain);
  WriteRTF(plain, styles, references, fText);
  fModified = true;
}

void VComment::ReplaceRanges(const VString& text, const std::vector<std::pair<sLONG, sLONG>>& ranges) {
  if (ranges.empty()) return;
  VString plain;
  std::vector<VTextStyle> styles;
  std::vector<VTextReference> references;
  if (!fText.IsEmpty() && !ReadRTF(fText, plain, styles, references)) return;
  std::u16string chars = plain.ToU16();
  std::vector<std::pair<sLONG, sLONG>> sorted = ranges;
  std::sort(sorted.begin(), sorted.end());
  const sLONG inserted = text.GetLength();
  for (auto it = sorted.rbegin(); it != sorted.rend(); ++it) {
    const sLONG size = sLONG(chars.size());
    const sLONG start = std::clamp<sLONG>(it->first, 0, size);
    const sLONG length = std::clamp<sLONG>(it->second, 0, size - start);
    chars.replace(size_t(start), size_t(length), text.View());
    const sLONG delta = inserted - length;
    for (VTextStyle& style : styles) {
      auto move = [&](sLONG at) { return at >= start + length ? at + delta : at > start ? start + inserted : at; };
      style.SetRange(move(style.GetBegin()), move(style.GetEnd()));
    }
  }
  WriteRTF(VString(reinterpret_cast<const UniChar*>(chars.data()), sLONG(chars.size())), styles, references, fText);
  fModified = true;
}

bool VComment::Save() {
  if (!fModified || IsReadOnly() || !fDatabase) return false;
  if (fTable) {
    CPseudoResManager* resources = fDatabase->GetPseudoResourceManager();
    CDBQzBaseContext* owner = resources ? resources->GetDesignLockOwner() : nullptr;
    VString plain;
    GetText(plain, kPlainText);
    if (fField > 0)
      SetFieldComment(fTable, fField, fText, plain, owner);
    else
      SetTableComment(fTable, fText, plain, owner);
  } else {
    CPseudoResManager* resources = fDatabase->GetPseudoResourceManager();
    const std::vector<uBYTE> blob = MakeCommentBlob(fText);
    if (!resources || resources->WriteResource(fKind, fID, blob.data(), blob.size()) != 0) return false;
  }
  fModified = false;
  return true;
}

void VComment::GetResourceIdentity(OsType* outKind, sLONG* outID) const {
  if (outKind) *outKind = fKind;
  if (outID) *outID = fID;
}

void VComment::GetTableIdentity(VDBQzTableProxy** outTable, sLONG* outField) const {
  if (outTable) *outTable = fTable;
  if (outField) *outField = fField;
}

VRefPtr<VComment> VCommentManager::CreateComment(VQzDatabase& database, OsType kind, sLONG id, bool readOnly,
                                                 void* parentWindow, sLONG flags) {
  if (id <= 0) return VRefPtr<VComment>();
  VQzUserLock* lock = nullptr;
  if (!readOnly) {
    VQzUserLockManager* manager = GetUserLockManager(&database);
    VString name;
    if (kind == kCommentKind_Method) {
      database.GetMethodName(id, name);
      lock = manager->LockMethodComment(id, name, flags, parentWindow, nullptr);
    } else if (kind == kCommentKind_Form) {
      lock = manager->LockFormComment(id, name, flags, parentWindow, nullptr);
    } else if (kind == kCommentKind_Group) {
      lock = manager->LockGroupComment(id, name, flags, parentWindow, nullptr);
    }
  }
  return VRefPtr<VComment>::Adopt(new VComment(&database, kind, id, lock, ReadResourceComment(database, kind, id)));
}

namespace {

VRefPtr<VComment> CreateEngineComment(VQzDatabase& database, VDBQzTableProxy* table, sLONG field, bool readOnly,
                                      void* parentWindow, sLONG mode) {
  sLONG token = 0;
  if (!readOnly) {
    CPseudoResManager* resources = database.GetPseudoResourceManager();
    CDBQzBaseContext* owner = resources ? resources->GetDesignLockOwner() : nullptr;
    const int shown = mode == kLockInteractive ? kLockInteractive : mode == kLockWaiting ? kLockWaiting : 0;
    token = field > 0 ? LockFieldStructure(owner, table, field, shown, parentWindow)
                      : LockTableStructure(owner, table, 0, shown, parentWindow);
  }
  VString rtf;
  if (field > 0) {
    GetFieldComment(table, field, rtf);
  } else if (!GetTableComment(table, rtf) || rtf.IsEmpty()) {
    // A comment of an earlier build, kept as a resource by table number.
    rtf = ReadResourceComment(database, kCommentKind_Table, table->GetTableNumber());
  }
  return VRefPtr<VComment>::Adopt(new VComment(&database, table, field, token, rtf));
}

}  // namespace

VRefPtr<VComment> VCommentManager::CreateTableComment(VQzDatabase& database, VDBQzTableProxy* table, bool readOnly,
                                                      void* parentWindow, sLONG mode) {
  if (!table) return VRefPtr<VComment>();
  return CreateEngineComment(database, table, 0, readOnly, parentWindow, mode);
}

VRefPtr<VComment> VCommentManager::CreateFieldComment(VQzDatabase& database, VDBQzTableProxy* table, sLONG field,
                                                      bool readOnly, void* parentWindow, sLONG mode) {
  if (!table || field < 1) return VRefPtr<VComment>();
  return CreateEngineComment(database, table, field, readOnly, parentWindow, mode);
}

namespace {

constexpr const char* kAutoCommentPath = "general/auto_comment";

// The current user's name of the database's users and groups; empty when none.
VString CurrentUserName(VQzDatabase& database) {
  VString name;
  if (VSecurityManager* security = database.GetSecurityManager()) security->GetUserName(security->GetCurrentUserID(), name);
  return name;
}

}  // namespace

bool IsAutomaticCommentActive(VQzDatabase& database) {
  VPreferences* preferences = database.GetPreferences();
  return preferences && preferences->GetBooleanPref(kAutoCommentPath, "activated", false);
}

void ExpandCommentTemplate(VComment& comment, const std::vector<std::pair<VString, VString>>& replacements) {
  // Found in the template's own text in one pass, left to right: a replacement's text (a user
  // named "#D") is never read as a pattern.
  VString plain;
  comment.GetText(plain, VComment::kPlainText);
  const std::u16string_view text = plain.View();
  struct Found {
    size_t at, length;
    const VString* replacement;
  };
  std::vector<Found> found;
  for (size_t at = 0; at < text.size();) {
    const std::pair<VString, VString>* match = nullptr;
    for (const auto& r : replacements)
      if (!r.first.IsEmpty() && text.substr(at, size_t(r.first.GetLength())) == r.first.View()) {
        match = &r;
        break;
      }
    if (!match) {
      ++at;
      continue;
    }
    found.push_back({at, size_t(match->first.GetLength()), &match->second});
    at += size_t(match->first.GetLength());
  }
  // From the last: the places before each replacement stay where they were.
  for (auto it = found.rbegin(); it != found.rend(); ++it)
    comment.ReplaceRanges(*it->replacement, {{sLONG(it->at), sLONG(it->length)}});
}

bool ApplyAutomaticComment(VQzDatabase& database, OsType kind, sLONG id, void* parentWindow) {
  if (!IsAutomaticCommentActive(database)) return true;
  VString encoded;
  if (!database.GetPreferences()->GetStringPref(kAutoCommentPath, "use_template", encoded) || encoded.IsEmpty())
    return true;
  // A template that is not Base64 is no template.
  if (!encoded.DecodeBase64(VTC_UTF_8) || encoded.IsEmpty()) return true;
  auto stamp = VRefPtr<VComment>::Adopt(new VComment(nullptr, OsType(0), 0, nullptr, IsRTFText(encoded) ? encoded : VString()));
  // A template written as plain or span text is taken as such.
  if (!IsRTFText(encoded)) stamp->SetText(encoded, VComment::kMultiStyleText);
  VRefPtr<VComment> comment = VCommentManager::CreateComment(database, kind, id, false, parentWindow, kQzLockFlag_Dialog);
  if (!comment || comment->IsReadOnly()) return true;
  VTime now;
  VTime::Now(now);
  sWORD year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0, millisecond = 0;
  now.GetLocalTime(year, month, day, hour, minute, second, millisecond);
  VString date, time;
  if (VIntlMgr* intl = VIntlMgr::GetCurrentMgr()) {
    intl->FormatDate(year, month, day, eOS_LONG_FORMAT, date);
    intl->FormatTime(hour, minute, second, eOS_SHORT_FORMAT, time);
  }
  ExpandCommentTemplate(*stamp, {{VString("#N"), CurrentUserName(database)}, {VString("#D"), date}, {VString("#H"), time}});
  comment->AppendComment(*stamp);
  return comment->Save();
}

namespace {

constexpr uWORD kLegacyTagHalf = 0x4845;  // 'HE'
constexpr size_t kLegacyRunSize = 20;

bool HasCommentTagHalf(uLONG tag) { return (tag >> 16) == kLegacyTagHalf || (tag & 0xFFFF) == kLegacyTagHalf; }

// Reads the blob's fields in its writer's order, each read checked against the bytes present.
class LegacyCommentReader {
 public:
  LegacyCommentReader(const std::vector<uBYTE>& bytes, bool swap) : fBytes(bytes), fSwap(swap) {}
  bool Long(size_t at, uLONG& out) const {
    if (at > fBytes.size() || fBytes.size() - at < 4) return false;
    out = ReadLong(fBytes.data() + at, fSwap);
    return true;
  }
  bool Word(size_t at, uWORD& out) const {
    if (at > fBytes.size() || fBytes.size() - at < 2) return false;
    uWORD value;
    std::memcpy(&value, fBytes.data() + at, 2);
    out = fSwap ? __builtin_bswap16(value) : value;
    return true;
  }
  bool Byte(size_t at, uBYTE& out) const {
    if (at >= fBytes.size()) return false;
    out = fBytes[at];
    return true;
  }

 private:
  const std::vector<uBYTE>& fBytes;
  bool fSwap;
};

// The text and its styles of a blob of the previous format read in one byte order.
bool ReadLegacyLayout(const std::vector<uBYTE>& bytes, bool swap, VString& outText, std::vector<VTextStyle>& outStyles) {
  const LegacyCommentReader in(bytes, swap);
  uLONG tag = 0, version = 0, styleBytes = 0, textBytes = 0;
  if (!in.Long(0, tag) || !HasCommentTagHalf(tag) || !in.Long(4, version) || version != uLONG(kCommentBlobVersion) ||
      !in.Long(8, styleBytes) || styleBytes > bytes.size() - 12)
    return false;
  const size_t textAt = 12 + size_t(styleBytes);
  if (!in.Long(textAt, textBytes) || textBytes > bytes.size() - textAt - 4) return false;
  // The four trailing integers belong to the layout: a blob without them is cut short.
  if (bytes.size() - textAt - 4 - textBytes < 16) return false;
  if (!MacStringToVString(bytes.data() + textAt + 4, sLONG(textBytes), outText)) return false;
  uWORD runs = 0;
  if (styleBytes >= 2 && (!in.Word(12, runs) || size_t(runs) * kLegacyRunSize > styleBytes - 2)) return false;
  const sLONG length = outText.GetLength();
  outStyles.clear();
  for (uWORD i = 0; i < runs; ++i) {
    const size_t at = 14 + kLegacyRunSize * i;
    uLONG start = 0, nextStart = uLONG(length);
    uWORD font = 0, size = 0, red = 0, green = 0, blue = 0;
    uBYTE face = 0, filler = 0;
    in.Long(at, start);
    in.Word(at + 8, font);
    in.Byte(at + 10, face);
    in.Byte(at + 11, filler);
    in.Word(at + 12, size);
    in.Word(at + 14, red);
    in.Word(at + 16, green);
    in.Word(at + 18, blue);
    if (i + 1 < runs) in.Long(at + kLegacyRunSize, nextStart);
    // A face written in the other half of its word by a writer of the other byte order.
    if (filler != 0) face = filler;
    const sLONG begin = sLONG(std::min<uLONG>(start, uLONG(length)));
    const sLONG end = sLONG(std::clamp<uLONG>(nextStart, uLONG(begin), uLONG(length)));
    if (begin >= end) continue;
    VTextStyle style(begin, end);
    VString fontName;
    GetFontName(sWORD(font), fontName);
    if (!fontName.IsEmpty()) style.SetFontName(fontName);
    if (size != 0) style.SetFontSize(GReal(size));
    style.SetColor(VColor(uBYTE(red / 257), uBYTE(green / 257), uBYTE(blue / 257)));
    style.SetBold((face & 1) != 0);
    style.SetItalic((face & 2) != 0);
    style.SetUnderline((face & 4) != 0);
    outStyles.push_back(style);
  }
  return true;
}

bool ReadLegacyCommentRTF(std::vector<uBYTE> bytes, VString& outRTF) {
  bool done = false;
  return ConvertLegacyComment(&bytes, &done) && ParseCommentBlob(bytes.data(), bytes.size(), outRTF);
}

}  // namespace

bool ConvertLegacyComment(std::vector<uBYTE>* blob, bool* outDone) {
  if (outDone) *outDone = true;
  if (!blob) return true;
  uLONG first = 0;
  if (!LegacyCommentReader(*blob, false).Long(0, first) || (first >> 16) <= 1) return false;
  VString text;
  std::vector<VTextStyle> styles;
  // The writer's byte order is the one in which the tag and the version read right.
  if (!ReadLegacyLayout(*blob, false, text, styles) && !ReadLegacyLayout(*blob, true, text, styles)) return false;
  VString rtf;
  WriteRTF(text, styles, {}, rtf);
  *blob = MakeCommentBlob(rtf);
  return true;
}

void ReadResourceCommentRTF(CPseudoResContainer* container, OsType kind, sLONG id, VString& outRTF) {
  outRTF.Clear();
  std::vector<uBYTE> bytes;
  if (!container || !HasCommentTagHalf(uLONG(kind)) || container->GetResource(kind, id, bytes) != 0 || bytes.empty()) return;
  if (!ParseCommentBlob(bytes.data(), bytes.size(), outRTF)) ReadLegacyCommentRTF(std::move(bytes), outRTF);
}
