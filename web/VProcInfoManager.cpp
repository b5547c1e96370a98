#include "web/VProcInfoManager.h"

#include <algorithm>
#include <cstring>
#include <mutex>
#include <set>

#include "database/VQzDatabase.h"
#include "design/MethodText.h"
#include "design/VComment.h"
#include "design/VMethodList.h"
#include "design/VQzDatabaseDesignView.h"
#include "language/interpreter/VLegacyLanguage.h"
#include "language/interpreter/VQzConstantsManager.h"
#include "language/values/ValueCell.h"
#include "legacy/compat/MacCharset.h"
#include "platform/fundus/UTF8Cut.h"
#include "platform/fundus/VValue.h"
#include "platform/storex/CDBQzBase.h"
#include "resources/CPseudoResManager.h"

using nexa::sLONG;
using nexa::sWORD;
using nexa::VString;

namespace {

constexpr size_t kMaxUsedTypes = 100;
constexpr sLONG kMaxMethodNameLength = 31;

bool EqualNoCase(const VString& a, const VString& b) { return a.CompareToString(b, false) == nexa::CR_EQUAL; }

// "$N" (a digit after the dollar): N, else -1.
sLONG ParameterNumber(const VString& name) {
  if (name.GetLength() < 2 || name[0] != u'$' || name[1] < u'0' || name[1] > u'9') return -1;
  sLONG n = 0;
  for (sLONG i = 1; i < name.GetLength() && name[i] >= u'0' && name[i] <= u'9' && n < 100000; ++i)
    n = n * 10 + (name[i] - u'0');
  return n;
}

// The words of a printed statement, as the declarations are read.
struct StatementToken {
  enum Kind { Command, Parameter, Variable, Constant, Literal, Open, Close, Separator, Other };
  explicit StatementToken(Kind k) : kind(k) {}
  Kind kind;
  sLONG number = 0;   // command, parameter, constant or number literal value
  bool isNumber = false;
  VString text;       // variable name, text literal
};

std::vector<StatementToken> ReadStatement(const VString& line) {
  std::vector<StatementToken> out;
  const std::u16string s = line.ToU16();
  size_t i = 0;
  auto isNameChar = [](char16_t c) {
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') || c == u'_' || c >= 0x80;
  };
  while (i < s.size()) {
    const char16_t c = s[i];
    if (c == u' ' || c == u'\t') {
      ++i;
    } else if (c == u'(' || c == u')' || c == u';') {
      out.emplace_back(c == u'(' ? StatementToken::Open : c == u')' ? StatementToken::Close : StatementToken::Separator);
      ++i;
    } else if (c == u'"') {
      size_t end = s.find(u'"', i + 1);
      if (end == std::u16string::npos) end = s.size();
      StatementToken t(StatementToken::Literal);
      t.text = VString(std::u16string_view(s).substr(i + 1, end - i - 1));
      out.push_back(t);
      i = end + 1;
    } else if (c == u'$' || (c == u'<' && i + 1 < s.size() && s[i + 1] == u'>')) {
      size_t start = i;
      i += c == u'$' ? 1 : 2;
      while (i < s.size() && isNameChar(s[i])) ++i;
      VString name(std::u16string_view(s).substr(start, i - start));
      const sLONG n = ParameterNumber(name);
      StatementToken t(n >= 0 ? StatementToken::Parameter : StatementToken::Variable);
      t.number = n;
      t.text = name;
      out.push_back(t);
    } else if (c >= u'0' && c <= u'9') {
      size_t start = i;
      while (i < s.size() && ((s[i] >= u'0' && s[i] <= u'9') || s[i] == u'.')) ++i;
      StatementToken t(StatementToken::Literal);
      t.isNumber = true;
      t.number = sLONG(std::stod(std::string(s.begin() + long(start), s.begin() + long(i))));
      out.push_back(t);
    } else if (isNameChar(c)) {
      // Names of commands and constants hold single inner spaces.
      size_t start = i;
      while (i < s.size() && (isNameChar(s[i]) || (s[i] == u' ' && i + 1 < s.size() && isNameChar(s[i + 1])))) ++i;
      VString word(std::u16string_view(s).substr(start, i - start));
      VLegacyLanguage& catalog = VLegacyLanguage::Get();
      const sLONG command = catalog.FindCommand(word);
      VString commandName;
      catalog.GetCommandName(command, commandName);
      StatementToken t(StatementToken::Variable);
      t.text = word;
      if (command > 0 && EqualNoCase(commandName, word)) {
        t.kind = StatementToken::Command;
        t.number = command;
      } else if (VQzConstantsManager* constants = VQzConstantsManager::Get()) {
        if (const nexa::VValueSingle* value = constants->FindConstantValueByName(word)) {
          t.kind = StatementToken::Constant;
          t.number = value->GetLong();
        }
      }
      out.push_back(t);
    } else {
      out.emplace_back(StatementToken::Other);
      ++i;
    }
  }
  return out;
}

// What one statement declares, read so far.
struct PendingDeclaration {
  std::vector<bool> marked = std::vector<bool>(100, false);
  bool anyMarked = false;
  VString publishedName, variable;
  uint8_t type = VT_UNDEFINED;
  int step = 0;
  sLONG direction = 0;
};

uint8_t TypeOfDirective(sLONG command) {
  switch (command) {
    case 282: case 283: return VT_LONGINT;
    case 284: case 293: return VT_UNITEXT;
    case 285: return VT_REAL;
    case 305: return VT_BOOLEAN;
    case 306: return VT_TIME;
    case 307: return VT_DATE;
    case 604: return VT_BLOB;
    default: return VT_UNDEFINED;
  }
}

constexpr sLONG kWebServiceDeclarationCommand = 782;

}  // namespace

bool IsPublishableName(const VString& name) {
  if (name.IsEmpty() || (name[0] >= u'0' && name[0] <= u'9')) return false;
  for (sLONG i = 0; i < name.GetLength(); ++i)
    if (name[i] == u' ') return false;
  return true;
}

const VString& VProcInfoArgument::GetName() {
  if (fName.IsEmpty() && fIndex >= 0) fName = VString(("Quaz_arg" + std::to_string(fIndex)).c_str());
  return fName;
}

const VString& VProcInfoArgument::GetVariableName() {
  if (fVariableName.IsEmpty() && fIndex >= 0) fVariableName = VString(("$" + std::to_string(fIndex)).c_str());
  return fVariableName;
}

void VProcInfoCell::ClearArguments() {
  fDocumentation.Clear();
  fArguments.clear();
}

VProcInfoArgument* VProcInfoCell::AddArgument() {
  fArguments.push_back(std::make_unique<VProcInfoArgument>());
  return fArguments.back().get();
}

VProcInfoArgument* VProcInfoCell::FindArgumentByIndex(sWORD index) const {
  for (const auto& a : fArguments)
    if (a->fIndex == index) return a.get();
  return nullptr;
}

VProcInfoArgument* VProcInfoCell::FindOrAddArgumentByIndex(sWORD index) {
  if (VProcInfoArgument* found = FindArgumentByIndex(index)) return found;
  return AddArgument();
}

VProcInfoArgument* VProcInfoCell::FindOrAddArgumentByName(const VString& name) {
  if (!name.IsEmpty())
    for (const auto& a : fArguments)
      if (EqualNoCase(a->GetName(), name)) return a.get();
  return AddArgument();
}

VProcInfoArgument* VProcInfoCell::FindInputArgumentByName(const VString& name) const {
  if (name.IsEmpty()) return nullptr;
  for (const auto& a : fArguments)
    if (!a->IsOutput() && EqualNoCase(a->GetName(), name)) return a.get();
  return nullptr;
}

sLONG VProcInfoCell::MaxInputIndex() const {
  sLONG highest = 0;
  for (const auto& a : fArguments)
    if (!a->IsOutput() && a->fIndex >= 0) highest = std::max<sLONG>(highest, a->fIndex);
  return highest;
}

void VProcInfoCell::ScanDeclarations(const std::vector<VString>& statements) {
  for (const VString& statement : statements) {
    PendingDeclaration pending;
    int opened = 0, closed = 0;
    auto apply = [&] {
      if (pending.anyMarked) {
        for (sLONG n = 0; n < 100; ++n) {
          if (!pending.marked[size_t(n)]) continue;
          VProcInfoArgument* a = FindOrAddArgumentByIndex(sWORD(n));
          // Only the result goes back; the declared direction never applies to parameters.
          a->fDirection = n == 0 ? 1 : 0;
          a->fIndex = sWORD(n);
          a->fValueType = pending.type;
          if (!pending.publishedName.IsEmpty()) a->fName = pending.publishedName;
        }
      } else if (!pending.variable.IsEmpty()) {
        VProcInfoArgument* a = FindOrAddArgumentByName(pending.publishedName);
        a->fDirection = pending.direction;
        a->fValueType = pending.type;
        a->fName = pending.publishedName.IsEmpty() ? pending.variable : pending.publishedName;
        a->fVariableName = pending.variable;
        const sLONG n = ParameterNumber(pending.variable);
        if (n >= 0) a->fIndex = sWORD(n);
      }
    };
    for (const StatementToken& t : ReadStatement(statement)) {
      switch (t.kind) {
        case StatementToken::Command:
          if (t.number == kWebServiceDeclarationCommand)
            pending.step = 1;
          else
            pending.type = TypeOfDirective(t.number);
          break;
        case StatementToken::Open:
          ++opened;
          break;
        case StatementToken::Parameter:
          if (pending.type == VT_UNDEFINED && pending.step != 1) break;
          if (t.number < 100) {
            pending.marked[size_t(t.number)] = true;
            pending.anyMarked = true;
          }
          if (pending.step == 1) pending.step = 2;
          break;
        case StatementToken::Variable:
          if (pending.step == 1) {
            pending.variable = t.text;
            pending.step = 2;
          }
          break;
        case StatementToken::Constant:
        case StatementToken::Literal:
          if (pending.step == 2 && (t.kind == StatementToken::Constant || t.isNumber)) {
            pending.type = uint8_t(t.number & 0xFF);
            if (pending.type == VT_INTEGER) pending.type = VT_LONGINT;
            pending.step = 3;
          } else if (pending.step == 3 && (t.kind == StatementToken::Constant || t.isNumber)) {
            pending.direction = t.number == 2 ? 1 : 0;
            pending.step = 4;
          } else if (pending.step == 4 && t.kind == StatementToken::Literal && !t.isNumber) {
            pending.publishedName = t.text;
          }
          break;
        case StatementToken::Separator:
          break;
        case StatementToken::Close:
          ++closed;
          if ((pending.type != VT_UNDEFINED || pending.step > 0) && closed == opened) apply();
          pending = PendingDeclaration();
          break;
        case StatementToken::Other:
          pending.type = VT_UNDEFINED;
          break;
      }
    }
  }
}

namespace {

// The first text of a 'PrTo' written here: its texts are UTF-8. A reader that does not know it
// skips it as a direction it does not know; a resource without it is in the Mac character set.
constexpr char kProcInfoUTF8Marker[] = "\xEF\xBB\xBF";

// At most 255 bytes, never cutting a character in two.
std::string CutUTF8(const std::string& text) { return text.substr(0, nexa::UTF8CutLength(text, 255)); }

}  // namespace

std::vector<uint8_t> VProcInfoCell::SaveArguments() {
  std::vector<uint8_t> out;
  auto append = [&out](const std::string& text) {
    const std::string cut = CutUTF8(text);
    out.insert(out.end(), cut.begin(), cut.end());
    out.push_back(0);
  };
  append(kProcInfoUTF8Marker);
  for (const auto& a : fArguments) {
    append(a->IsOutput() ? "OUT" : "IN");
    append(a->GetName().ToUTF8());
    append(a->GetVariableName().ToUTF8());
    append(std::to_string(a->fValueType));
  }
  out.push_back(0);
  return out;
}

void VProcInfoCell::LoadArguments(const std::vector<uint8_t>& bytes) {
  size_t at = 0;
  bool utf8 = false;
  auto next = [&](VString& out) {
    out.Clear();
    if (at >= bytes.size()) return false;
    size_t end = at;
    while (end < bytes.size() && bytes[end] != 0) ++end;
    const size_t length = std::min(end, at + 255) - at;
    if (utf8)
      out = VString(std::string_view(reinterpret_cast<const char*>(bytes.data() + at), length));
    else
      MacStringToVString(bytes.data() + at, sLONG(length), out);
    at = end + 1;
    return !out.IsEmpty();
  };
  const size_t markerLength = sizeof kProcInfoUTF8Marker - 1;
  if (bytes.size() > markerLength && std::memcmp(bytes.data(), kProcInfoUTF8Marker, markerLength) == 0 &&
      bytes[markerLength] == 0) {
    utf8 = true;
    at = markerLength + 1;
  }
  VString direction, name, variable, type;
  while (next(direction)) {
    const bool in = EqualNoCase(direction, VString("IN"));
    if (!in && !EqualNoCase(direction, VString("OUT"))) continue;
    next(name);
    VProcInfoArgument* a = FindOrAddArgumentByName(name);
    a->fName = name;
    a->fDirection = in ? 0 : 1;
    if (!next(variable)) break;
    a->fVariableName = variable;
    if (const sLONG n = ParameterNumber(a->fVariableName); n >= 0 && n < 100) a->fIndex = sWORD(n);
    if (!next(type)) break;
    a->fValueType = uint8_t(std::atoi(type.ToUTF8().c_str()));
  }
}

// --- the registry --------------------------------------------------------------------------------

namespace {

std::recursive_mutex gRegistryLock;
std::unique_ptr<VProcInfoManager> gRegistry;

// A method's code or attributes stored (an editor, a design tool, a command): its cell and its
// 'PrTo' follow at once, so that a run ending before any request leaves them current.
void FollowStoredMethod(VQzDatabase* database, sLONG methodID) {
  std::lock_guard<std::recursive_mutex> lock(gRegistryLock);
  if (gRegistry && gRegistry->GetDatabase() == database) gRegistry->RefreshMethod(methodID, true);
}

}  // namespace

VProcInfoManager* VProcInfoManager::Get() {
  VQzDatabase* host = VQzDatabase::GetCurrentDatabase();
  std::lock_guard<std::recursive_mutex> lock(gRegistryLock);
  if (!host) return nullptr;
  if (!gRegistry || gRegistry->fDatabase != host) {
    gRegistry = std::make_unique<VProcInfoManager>(host);
    gRegistry->LoadAllFromResources();
    VQzDatabase::SetMethodStoredObserver(FollowStoredMethod);
  } else if (gRegistry->fCheckedEpoch != nexa::CDBQzBase::GetResourceEpoch()) {
    // Methods changed since by a way that does not tell (another client's store) are served as
    // they are now. Requests in between, the usual case, walk nothing.
    gRegistry->RefreshChangedMethods();
  }
  return gRegistry.get();
}

VProcInfoCell* VProcInfoManager::FindCell(VQzDatabase* database, sLONG methodID) const {
  auto it = fCells.find({database, methodID});
  return it == fCells.end() ? nullptr : it->second.get();
}

void VProcInfoManager::InsertCell(std::unique_ptr<VProcInfoCell> cell) {
  auto& slot = fCells[std::make_pair(cell->fDatabase, cell->fMethodID)];
  Retire(std::move(slot));
  slot = std::move(cell);
}

void VProcInfoManager::RemoveCell(VQzDatabase* database, sLONG methodID) {
  auto it = fCells.find({database, methodID});
  if (it == fCells.end()) return;
  Retire(std::move(it->second));
  fCells.erase(it);
}

void VProcInfoManager::Retire(std::unique_ptr<VProcInfoCell> cell) {
  if (cell && fCallsUnderWay > 0) fRetired.push_back(std::move(cell));
}

void VProcInfoManager::CallEnded() {
  if (fCallsUnderWay > 0 && --fCallsUnderWay == 0) fRetired.clear();
}

namespace {

// The method at the list's position, when it is offered as a web service (and, with `listed`,
// also listed in the WSDL); its id stays 0 otherwise.
VPublishedMethod OfferedMethodAt(VMethodList& list, sLONG position, VQzDatabase* database, bool listed) {
  VPublishedMethod method;
  const nexa::uBYTE* record = list.GetRecordAt(position);
  if (!record) return method;
  const sLONG id = sLONG(nexa::uLONG(record[kMethodRecordCodeID]) | nexa::uLONG(record[kMethodRecordCodeID + 1]) << 8 |
                         nexa::uLONG(record[kMethodRecordCodeID + 2]) << 16 |
                         nexa::uLONG(record[kMethodRecordCodeID + 3]) << 24);
  nexa::VRefPtr<VMethodInfo> info = nexa::VRefPtr<VMethodInfo>::Adopt(list.RetainMethodInfoById(id, database));
  if (!info || !info->IsUsable(true) || !info->IsOfferedAsWebService()) return method;
  if (listed && !info->IsPublishedInWSDL()) return method;
  method.id = id;
  info->GetName(method.name);
  return method;
}

}  // namespace

VPublishedMethod VProcInfoManager::NextPublishableMethod(VMethodList& list, sLONG& position) {
  for (; position >= 1 && position <= list.CountMethods(); ++position) {
    VPublishedMethod method = OfferedMethodAt(list, position, fDatabase, true);
    if (method.id == 0) continue;
    if (IsPublishableName(method.name)) return method;
    if (fCollecting)
      fErrors += VString(("\tThe method \"" + method.name.ToUTF8() +
                          "\" could not be published because its name is not conform to the XML specs for tags.\n")
                             .c_str());
  }
  return VPublishedMethod();
}

bool VProcInfoManager::GetMethodDocumentation(sLONG methodID, VString& out) const {
  out.Clear();
  if (!fDatabase) return false;
  if (nexa::VRefPtr<VComment> comment = VCommentManager::CreateComment(*fDatabase, kCommentKind_Method, methodID, true))
    comment->GetText(out, VComment::kPlainText);
  return !out.IsEmpty();
}

std::vector<VPublishedMethod> VProcInfoManager::ListMethods(bool published) {
  std::vector<VPublishedMethod> out;
  if (!fDatabase) return out;
  std::unique_ptr<VMethodList> list(VMethodList::Open(*fDatabase));
  if (!list) return out;
  if (published) {
    for (sLONG position = 1; position <= list->CountMethods(); ++position) {
      VPublishedMethod method = NextPublishableMethod(*list, position);
      if (method.id == 0) break;
      out.push_back(method);
    }
    return out;
  }
  for (sLONG position = 1; position <= list->CountMethods(); ++position)
    if (VPublishedMethod method = OfferedMethodAt(*list, position, fDatabase, false); method.id != 0) out.push_back(method);
  return out;
}

VProcInfoCell* VProcInfoManager::FindCellByName(const VString& name) const {
  if (name.IsEmpty() || name.GetLength() > kMaxMethodNameLength) return nullptr;
  // The cells are those of the methods offered now, under their names of the last walk.
  for (const auto& [key, cell] : fCells)
    if (key.first == fDatabase && EqualNoCase(cell->fName, name)) return cell.get();
  return nullptr;
}

bool VProcInfoManager::CollectUsedTypes() {
  fErrors.Clear();
  fCollecting = true;
  for (const VPublishedMethod& m : ListMethods(true)) {
    VProcInfoCell* cell = FindCell(fDatabase, m.id);
    if (!cell) continue;
    for (const auto& a : cell->fArguments)
      if (std::find(fUsedTypes.begin(), fUsedTypes.end(), a->fValueType) == fUsedTypes.end() &&
          fUsedTypes.size() < kMaxUsedTypes)
        fUsedTypes.push_back(a->fValueType);
  }
  fCollecting = false;
  return !fErrors.IsEmpty();
}

void VProcInfoManager::LoadAllFromResources() {
  CPseudoResManager* resources = fDatabase ? fDatabase->GetPseudoResourceManager() : nullptr;
  for (const VPublishedMethod& m : ListMethods(false)) {
    auto cell = std::make_unique<VProcInfoCell>(m.id, fDatabase);
    cell->fName = m.name;
    GetMethodDocumentation(m.id, cell->fDocumentation);
    cell->fCodeStamp = fDatabase->GetMethodCodeStamp(m.id);
    // A 'PrTo' saved before the code last changed (the change was stored without it, or by an
    // older program) describes declarations gone: the code is read again and saved with it.
    nexa::sLONG8 savedStamp = 0;
    const bool current = resources && resources->GetResourceStamp(kResType_ProcInfo, m.id, savedStamp) == 0 &&
                         savedStamp >= cell->fCodeStamp;
    std::vector<nexa::uBYTE> bytes;
    if (current && resources->GetResource(kResType_ProcInfo, m.id, bytes)) {
      cell->LoadArguments(std::vector<uint8_t>(bytes.begin(), bytes.end()));
    } else {
      ScanMethodCode(*cell);
      if (resources && savedStamp != 0) SaveCell(*cell);
    }
    InsertCell(std::move(cell));
  }
  fCheckedEpoch = nexa::CDBQzBase::GetResourceEpoch();
}

void VProcInfoManager::ScanMethodCode(VProcInfoCell& cell) {
  cell.ClearArguments();
  cell.fCodeStamp = fDatabase->GetMethodCodeStamp(cell.fMethodID);
  nexa::VRefPtr<VQzTokens> tokens = fDatabase->LoadMethodTokens(cell.fMethodID, nullptr);
  if (!tokens) return;
  VQzDatabaseDesignView view(fDatabase);
  std::vector<VString> lines;
  GetTokensLines(*tokens, 0, lines, &view);
  cell.ScanDeclarations(lines);
}

void VProcInfoManager::RefreshMethod(sLONG methodID, bool save) {
  if (!fDatabase) return;
  std::unique_ptr<VMethodList> list(VMethodList::Open(*fDatabase));
  nexa::VRefPtr<VMethodInfo> info =
      list ? nexa::VRefPtr<VMethodInfo>::Adopt(list->RetainMethodInfoById(methodID, fDatabase)) : nullptr;
  if (!info) return;
  const bool offered = info->IsUsable(true) && info->IsOfferedAsWebService();
  if (!offered) {
    RemoveCell(fDatabase, methodID);
    return;
  }
  auto fresh = std::make_unique<VProcInfoCell>(methodID, fDatabase);
  VProcInfoCell* cell = fresh.get();
  info->GetName(cell->fName);
  ScanMethodCode(*cell);
  InsertCell(std::move(fresh));
  if (save) SaveCell(*cell);
}

void VProcInfoManager::SaveCell(VProcInfoCell& cell) {
  const std::vector<uint8_t> bytes = cell.SaveArguments();
  if (CPseudoResManager* resources = fDatabase->GetPseudoResourceManager())
    resources->WriteResource(kResType_ProcInfo, cell.fMethodID, bytes.data(), bytes.size());
}

void VProcInfoManager::RefreshChangedMethods() {
  // Read on a client's request: the cells follow in memory, and the structure is written only
  // where methods are stored (their 'PrTo' is read again from the code at the next start).
  const std::vector<VPublishedMethod> offered = ListMethods(false);
  std::set<sLONG> ids;
  for (const VPublishedMethod& m : offered) {
    ids.insert(m.id);
    VProcInfoCell* cell = FindCell(fDatabase, m.id);
    if (!cell || cell->fCodeStamp != fDatabase->GetMethodCodeStamp(m.id))
      RefreshMethod(m.id, false);
    else if (cell->fName != m.name)
      cell->fName = m.name;  // renamed: the same code under its new name
  }
  std::vector<sLONG> gone;
  for (const auto& [key, cell] : fCells)
    if (key.first == fDatabase && !ids.count(key.second)) gone.push_back(key.second);
  for (sLONG id : gone) RemoveCell(fDatabase, id);
  fCheckedEpoch = nexa::CDBQzBase::GetResourceEpoch();
}
