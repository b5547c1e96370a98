#include "design/search/VSREngine.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <iterator>

#include "database/TableProxyHelpers.h"
#include "database/VDBQzTableProxy.h"
#include "database/VQzDatabase.h"
#include "design/MethodText.h"
#include "design/VComment.h"
#include "design/VMethodList.h"
#include "design/explorer/GroupMgr.h"
#include "design/explorer/ObjectQz.h"
#include "design/explorer/ObjectQzGroup.h"
#include "design/methodeditor/MethodEditorDefinition.h"
#include "forms/records/VFormList.h"
#include "language/interpreter/TokenCodeChecks.h"
#include "language/interpreter/TokenLine.h"
#include "language/interpreter/TokenRecords.h"
#include "language/interpreter/VLegacyLanguage.h"
#include "language/interpreter/VQzTokens.h"
#include "forms/VFilterManager_resource.h"
#include "lists/VEnumManager.h"
#include "lists/VTree.h"
#include "resources/VPictureLibrary.h"
#include "resources/VQzPictureManager.h"
#include "resources/VTipsManager.h"
#include "plugins/host/IPluginCommandTable.h"
#include "platform/fundus/VIntlMgr.h"
#include "platform/fundus/VTask.h"
#include "platform/fundus/VTime.h"
#include "resources/CPseudoResManager.h"
#include "security/VSecurityItem.h"
#include "security/VSecurityManager.h"
#include "ui/VMenuList.h"
#include "design/EditableObject.h"
#include "design/FieldObject.h"
#include "design/LayoutObject.h"
#include "design/LayoutObjectIterator.h"
#include "design/formeditor/LayoutEditor.h"
#include "design/formeditor/VFormEditorWindow.h"
#include "ui/VTreeMenu.h"
#include "runtime/QzProcessAPI.h"
#include "runtime/QzStringLists.h"

using nexa::OsType;
using nexa::sLONG;
using nexa::sWORD;
using nexa::uLONG;
using nexa::VRefPtr;
using nexa::VString;

namespace {

constexpr OsType Type4(const char (&code)[5]) {
  return OsType(uLONG(uint8_t(code[0])) << 24 | uLONG(uint8_t(code[1])) << 16 | uLONG(uint8_t(code[2])) << 8 |
                uLONG(uint8_t(code[3])));
}
constexpr OsType kMethodKind = Type4("CCQZ");
constexpr OsType kTableKind = Type4("FIQZ");
constexpr OsType kFormKind = Type4("FOQZ");
constexpr OsType kChoiceListKind = Type4("List");
constexpr OsType kPictureKind = Type4("QPCT");

// The method editor's declaration commands less those that only fill or sort arrays: their
// arrays are used there, not declared.
bool DeclaresItsVariables(sLONG command) {
  static constexpr sLONG kFillOrSortOnly[] = {261, 287, 512, 646, 647, 718};
  return IsDeclarationCommand(command) &&
         std::find(std::begin(kFillOrSortOnly), std::end(kFillOrSortOnly), command) == std::end(kFillOrSortOnly);
}

const uint8_t* LineBytes(Handle line, size_t& size) {
  size = line && *line ? size_t(GetHandleSizeOrZero(line)) : 0;
  return size ? reinterpret_cast<const uint8_t*>(*line) : nullptr;
}

// One token of a line, read for the rules: its kind and what they compare.
struct SRToken {
  const uint8_t* bytes = nullptr;
  sLONG size = 0;
  uint8_t kind = kTokenEndOfLine;
  uint8_t attribute = 0;
};

std::vector<SRToken> ReadTokens(Handle line) {
  std::vector<SRToken> tokens;
  size_t size = 0;
  const uint8_t* bytes = LineBytes(line, size);
  if (!bytes) return tokens;
  sWORD position = 0;
  for (;;) {
    const sWORD before = position;
    const uint8_t* token = StepToken(bytes, size, &position);
    if (!token) break;
    SRToken t;
    t.bytes = token;
    t.size = position - before;
    t.kind = token[0];
    t.attribute = token[1];
    tokens.push_back(t);
  }
  return tokens;
}

}  // namespace

bool IsValidVariableName(const VString& name) {
  if (name.GetLength() < 1 || name.GetLength() > 31) return false;
  sWORD result = 0;
  auto tokens = VRefPtr<VQzTokens>::Adopt(NewTokensFromText(0, name, nullptr, &result));
  if (!tokens || result != 0 || tokens->CountLines() != 1) return false;
  sLONG variables = 0;
  for (const SRToken& t : ReadTokens(tokens->GetLine(1))) {
    if (t.kind == kTokenLocalVariable || t.kind == kTokenProcessVariable || t.kind == kTokenInterprocessVariable)
      ++variables;
    else if (t.kind != kTokenEndOfLine)
      return false;
  }
  return variables == 1;
}

namespace {

sWORD Word(const uint8_t* p) { return sWORD(uint16_t(p[0]) | uint16_t(p[1]) << 8); }

// The counted text at p in the line's encoding.
VString CountedText(Handle line, const uint8_t* p) {
  VString out;
  DecodeTokenText(line, p + 1, p[0], out);
  return out;
}

VString TokenName(Handle line, const SRToken& t) {
  switch (t.kind) {
    case kTokenProcessVariable:
    case kTokenMethod:
    case kTokenPluginCommand:
    case kTokenNamedConstant:
    case kTokenMemberName: return CountedText(line, t.bytes + 2);
    case kTokenLocalVariable: {
      VString name("$");
      name += CountedText(line, t.bytes + 2);
      return name;
    }
    case kTokenInterprocessVariable: {
      VString name("<>");
      name += CountedText(line, t.bytes + 2);
      return name;
    }
    case kTokenComment:
    case kTokenUnrecognisedText:
    case kTokenSQLText: return CountedText(line, t.bytes + 4);
    case kTokenConstant:
      if (t.bytes[2] == kTokenString) return CountedText(line, t.bytes + 4);
      return VString();
    case kTokenCommand: {
      VString name;
      const sLONG number = Word(t.bytes + 2);
      if (number > 0) GetCommandName(number, name);
      return name;
    }
    default: return VString();
  }
}

bool IsTextLiteral(const SRToken& t) { return t.kind == kTokenConstant && t.bytes[2] == kTokenString; }

VDBQzTableProxy* FieldTable(const SRToken& t, VDBQzTableProxy* current, sLONG* outField) {
  const VFieldToken field = VFieldToken::Read(t.bytes);
  VDBQzTableProxy* proxy = nullptr;
  sLONG number = 0;
  if (!ResolveFieldReference(field, current, &proxy, &number)) {
    proxy = field.table ? GetTableProxy(field.table) : current;
    number = field.field;
  }
  if (outField) *outField = number;
  return proxy;
}

// The names a field token is compared by: "[Table]field" when the find text holds a bracket,
// else the table name or the field name.
struct FieldNames {
  VString table, field, reference;
};

FieldNames NamesOfField(const SRToken& t, VDBQzTableProxy* current) {
  FieldNames names;
  sLONG field = 0;
  VDBQzTableProxy* proxy = FieldTable(t, current, &field);
  if (!proxy) return names;
  GetTableName(proxy, names.table);
  if (field > 0) GetFieldName(proxy, field, names.field);
  if (field > 0) GetFieldReferenceText(proxy, field, names.reference);
  return names;
}

bool HasBracket(const VString& text) {
  for (sLONG i = 0; i < text.GetLength(); ++i)
    if (text[i] == u'[' || text[i] == u']') return true;
  return false;
}

// Julian day of a civil date.
sLONG JulianDay(sLONG year, sLONG month, sLONG day) {
  const sLONG a = (14 - month) / 12, y = year + 4800 - a, m = month + 12 * a - 3;
  return day + (153 * m + 2) / 5 + 365 * y + y / 4 - y / 100 + y / 400 - 32045;
}

// The key that orders dependencies: kind, code id, title without case, database name.
std::string DependencyKey(VSRObject* result) {
  VCodeDescriptor* descriptor = result->GetCodeDescriptor();
  VString title = result->GetTitleText();
  title.ToUpperCase();
  VString base;
  if (result->GetDatabase()) result->GetDatabase()->GetName(base, true);
  char head[32];
  std::snprintf(head, sizeof head, "%08d|%c%011d|", int(result->GetKindCode()), descriptor ? '1' : '0',
                int(descriptor ? descriptor->GetIdentifier() : 0));
  return std::string(head) + title.ToUTF8() + "|" + base.ToUTF8();
}

void YieldWhenDue() { YieldToSchedulerIfDue(); }

// Names holding the collator's wildcard stand for many objects: none is a dependency.
bool HasWildChar(const VString& name) {
  nexa::VIntlMgr* intl = nexa::VIntlMgr::GetDefaultMgr();
  const nexa::UniChar wild = intl ? intl->GetWildChar() : u'@';
  for (sLONG i = 0; i < name.GetLength(); ++i)
    if (name[i] == wild) return true;
  return false;
}

struct NamedTable {
  VString name;
  sLONG number;
  VDBQzTableProxy* proxy;
};

// The tables a search visits: a table in the trash keeps its forms, triggers and fields out of
// every search and every replacement.
std::vector<NamedTable> LiveTables(VQzDatabase* database) {
  std::vector<NamedTable> tables;
  if (!database) return tables;
  for (VTableIterator it(database); it.GetTableNumber() != 0; it.Next()) {
    VDBQzTableProxy* proxy = it.GetTableProxy();
    if (!proxy || proxy->IsTrashed()) continue;
    NamedTable t{VString(), it.GetTableNumber(), proxy};
    GetTableName(proxy, t.name);
    tables.push_back(t);
  }
  return tables;
}

}  // namespace

std::u16string NormalizeSearchName(const VString& name) {
  std::u16string out = name.ToU16();
  bool wide = false;
  for (char16_t& c : out) {
    if (c > 127) wide = true;
    else if (c >= u'a' && c <= u'z') c = char16_t(c - 32);
  }
  if (wide) {
    VString upper = name;
    if (nexa::VIntlMgr* intl = nexa::VIntlMgr::GetDefaultMgr()) intl->ToUpperLowerCase(upper, true);
    else upper.ToUpperCase();
    out = upper.ToU16();
  }
  return out;
}

VSREngine::VSREngine(VQzDatabase* database, VSRParams* params, VQzDialog* dialog)
    : fDatabase(database), fParams(params), fDialog(dialog) {
  if (fParams->fSearchType == kSRTypeFormula && !fParams->fText.IsEmpty())
    fPattern = ParseFormulaText(0, fParams->fText);
}

VSREngine::~VSREngine() { DisposeHandleIfAny(fPattern); }

// The lock layer shows its refusals over the front window: the results window, when it asks.
void* VSREngine::GetDialogWindow() const { return nullptr; }

void VSREngine::Start() {
  fOccurrences = 0;
  fItemMap.clear();
  fItem = 0;
  fAll.clear();
  fPending.clear();
  fDependencies.clear();
  fDependencyQueue.clear();
  fDependenciesStarted = false;
  fPlugins.clear();
  fItemMapReady = false;
  fTableQueue.clear();
  fTablesTaken = 0;
  fCurrentTable = nullptr;
  fProgress = fProgressMax = 0;
  fUnusedMethods.reset();
  fGlobals.reset();
  if (fParams->Flag(kSRUnusedMethods) && fDatabase) {
    fUnusedMethods = std::make_unique<std::map<std::u16string, VString>>();
    if (VMethodList* list = fDatabase->GetMethodList()) {
      for (sLONG i = 1; i <= list->CountMethods(); ++i) {
        const nexa::uBYTE* record = list->GetRecordAt(i);
        VString name;
        if (!record || !list->GetMethodNameById(list->GetIdAt(i), name)) continue;
        // Methods in the trash or invisible stay out of the candidates, and so do the ones the
        // compiler reads for its declarations.
        if (record[kMethodRecordTrashed] || record[kMethodRecordInvisible]) continue;
        const std::u16string key = NormalizeSearchName(name);
        if (key.rfind(u"COMPILER", 0) == 0) continue;
        (*fUnusedMethods)[key] = name;
      }
    }
  }
  if (fParams->Flag(kSRUnusedGlobalVariables))
    fGlobals = std::make_unique<std::unordered_map<std::u16string, VRefPtr<VSRVariableInfo>>>();
  SetPhase(fParams->fSearchType == kSRTypeDependencies ? kSRPhaseDependencies : kSRPhaseDatabaseMethods);
}

void VSREngine::SetPhase(sLONG phase) {
  fPhase = phase;
  fItemMap.clear();
  fItem = 0;
  fItemMapReady = false;
  UpdateStatusText();
}

void VSREngine::NextPhase() {
  switch (fPhase) {
    case kSRPhaseDatabaseMethods: SetPhase(kSRPhaseMethods); break;
    case kSRPhaseMethods: SetPhase(kSRPhaseUsers); break;
    case kSRPhaseUsers: SetPhase(kSRPhaseTriggers); break;
    case kSRPhaseTriggers: SetPhase(kSRPhaseProjectForms); break;
    case kSRPhaseProjectForms: {
      // Every table that is not deleted, ascending by name: taken from the end, so the forms come
      // in descending order of table name.
      fTableQueue.clear();
      fTablesTaken = 0;
      if (fParams->Flag(kSRInForms) || fParams->Flag(kSRFormNames)) {
        std::vector<NamedTable> tables = LiveTables(fDatabase);
        std::stable_sort(tables.begin(), tables.end(), [](const auto& a, const auto& b) {
          return a.name.CompareToString(b.name) == nexa::CR_SMALLER;
        });
        for (const auto& t : tables) fTableQueue.push_back(t.proxy);
      }
      if (NextTableWithForms()) SetPhase(kSRPhaseTableForms);
      else SetPhase(kSRPhaseTables);
      break;
    }
    case kSRPhaseTableForms:
      if (NextTableWithForms()) SetPhase(kSRPhaseTableForms);
      else SetPhase(kSRPhaseTables);
      break;
    case kSRPhaseTables: SetPhase(kSRPhaseMenus); break;
    case kSRPhaseMenus: SetPhase(kSRPhasePictures); break;
    case kSRPhasePictures: SetPhase(kSRPhaseTips); break;
    case kSRPhaseTips: SetPhase(kSRPhaseLists); break;
    case kSRPhaseLists: SetPhase(kSRPhaseFilters); break;
    case kSRPhaseFilters: SetPhase(kSRPhaseDone); break;
    default: break;
  }
}

bool VSREngine::NextTableWithForms() {
  if (fTableQueue.empty()) return false;
  fCurrentTable = fTableQueue.back();
  fTableQueue.pop_back();
  ++fTablesTaken;
  fProgressMax = fTablesTaken + sLONG(fTableQueue.size());
  fProgress = fTablesTaken;
  return true;
}

void VSREngine::Step() {
  if (fPhase == kSRPhaseNone || fPhase == kSRPhaseDone || fPhase >= kSRPhaseReplacing) return;
  if (fPhase == kSRPhaseDependencies) {
    WalkDependencies();
  } else {
    if (!fItemMapReady) {
      BuildItemMap();
    } else if (fItem < fItemMap.size()) {
      const auto entry = fItemMap[fItem];
      HandleItem(entry.first, entry.second);
    }
    // The map is built in the first step of a phase, and each later step handles one entry.
    if ((!fItemMapReady && fItemMap.empty()) || fItemMapReady) {
      if (fItem < fItemMap.size()) ++fItem;
      if (fPhase != kSRPhaseTableForms) {
        ++fProgress;
        fProgressMax = sLONG(fItemMap.size());
      }
    }
    if (!fItemMapReady && !fItemMap.empty()) {
      fItemMapReady = true;
      fItem = 0;
      if (fPhase != kSRPhaseTableForms) {
        fProgress = 1;
        fProgressMax = sLONG(fItemMap.size());
      }
    } else if (fItem >= fItemMap.size()) {
      NextPhase();
    }
  }
  if (fPhase == kSRPhaseDone) Finish();
}

bool VSREngine::RunToEnd(VTree* list) {
  Start();
  fLongestStep = 0;
  while (!IsDone()) {
    nexa::VTask* task = nexa::VTask::GetCurrent();
    if (task && task->IsDying()) return false;
    const auto start = std::chrono::steady_clock::now();
    Step();
    FlushPendingResults(list);
    const auto spent = std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - start);
    fLongestStep = std::max<nexa::sLONG8>(fLongestStep, spent.count());
  }
  FlushPendingResults(list);
  return true;
}

void VSREngine::BuildItemMap() {
  const VSRParams& p = *fParams;
  auto add = [this](const VString& name, sLONG id) { fItemMap.emplace_back(name, id); };
  switch (fPhase) {
    case kSRPhaseDatabaseMethods:
      if (p.Flag(kSRInMethods) && fDatabase) {
        for (sLONG kind = 1; kind <= kDatabaseMethod_Count; ++kind) {
          if (!fDatabase->HasDatabaseMethod(kind)) continue;
          add(VString(GetDatabaseMethodName(kind)), kind);
        }
      }
      break;
    case kSRPhaseMethods:
      if ((p.Flag(kSRInMethods) || p.Flag(kSRProjectMethodNames)) && fDatabase) {
        if (VMethodList* list = fDatabase->GetMethodList()) {
          for (sLONG i = 1; i <= list->CountMethods(); ++i) {
            const sLONG id = list->GetIdAt(i);
            VString name;
            if (!list->GetMethodNameById(id, name)) continue;
            const nexa::uBYTE* record = list->GetRecordAt(i);
            if (record && record[kMethodRecordTrashed]) continue;
            if (!fDatabase->HasCodeResource(id)) continue;
            add(name, id);
          }
        }
      }
      break;
    case kSRPhaseTriggers:
      if ((p.Flag(kSRInMethods) || p.Flag(kSRComments)) && fDatabase) {
        for (const NamedTable& t : LiveTables(fDatabase))
          if (TriggerCodeOf(fDatabase, t.proxy) != 0) add(t.name, t.number);
      }
      break;
    case kSRPhaseProjectForms:
    case kSRPhaseTableForms:
      if ((p.Flag(kSRInForms) || p.Flag(kSRFormNames)) && fDatabase) {
        VDBQzTableProxy* table = fPhase == kSRPhaseTableForms ? fCurrentTable : nullptr;
        if (fPhase == kSRPhaseTableForms && !table) break;
        if (VFormList* forms = FormListOf(fDatabase, table)) {
          for (sLONG i = 1; i <= forms->CountForms(); ++i) {
            sLONG key = 0;
            VString name;
            if (forms->GetFormAt(i, &key, &name) && !name.IsEmpty()) add(name, key);
          }
        }
      }
      break;
    case kSRPhaseTables:
      // Always built: a search with no flag still steps through every table.
      for (const NamedTable& t : LiveTables(fDatabase)) add(t.name, t.number);
      break;
    case kSRPhaseUsers:
      if (fDatabase && p.Flag(kSRUserStartupMethods))
        if (VSecurityManager* security = fDatabase->GetSecurityManager())
          for (const auto& [id, name] : security->GetUsersOrGroups(0)) add(name, id);
      break;
    case kSRPhaseMenus:
      if (fDatabase && (p.Flag(kSRMenuBarNames) || p.Flag(kSRMenuItemTitles) || p.Flag(kSRMenuItemMethods) ||
                        p.Flag(kSRUnusedMethods))) {
        // The bars, then the shared menus they link to: an item of either runs its method.
        const std::vector<VRefPtr<VTreeMenu>> menus = ListMenusOf(fDatabase, true);
        for (size_t i = 0; i < menus.size(); ++i) add(menus[i]->GetDistantName(), sLONG(i) + 1);
      }
      break;
    case kSRPhaseTips:
      if (fDatabase && (p.Flag(kSRTipTexts) || p.Flag(kSRTipNames)))
        if (VTipsManager_resource* tips = fDatabase->GetTipsManager()) {
          std::vector<VString> names;
          std::vector<sLONG> numbers;
          tips->FillTipLists(names, numbers);
          for (size_t i = 0; i < names.size() && i < numbers.size(); ++i) add(names[i], numbers[i]);
        }
      break;
    case kSRPhaseLists:
      if (fDatabase && (p.Flag(kSRListItems) || p.Flag(kSRListNames)))
        if (VEnumManager_resource* lists = fDatabase->GetEnumManager()) {
          std::vector<VRefPtr<VEnumInfo>> infos;
          lists->CollectEnumInfos(infos);
          for (const VRefPtr<VEnumInfo>& info : infos) {
            VString name;
            info->GetName(name);
            add(name, info->GetID());
          }
        }
      break;
    case kSRPhasePictures:
      // All in this step, as the filters: the names of the picture library.
      if (fDatabase && p.Flag(kSRPictureNames))
        if (VQzPictureManager* manager = fDatabase->GetPictureLibrary())
          if (VPictureLibrary* library = manager->GetPictureLibrary())
            for (const auto& [number, name] : library->GetPictures()) {
              if (!PassesDateFilter(kPictureKind, number) || !p.Matches(name)) continue;
              auto picture = VRefPtr<VSRPicture>::Adopt(new VSRPicture(fDatabase, name));
              picture->AddHits(1);
              AddResult(picture.Get());
              YieldWhenDue();
            }
      break;
    case kSRPhaseFilters:
      // All in this step: the map stays empty and the phase ends with it.
      if (fDatabase && p.Flag(kSRFormatsAndFilters))
        if (VFilterManager_resource* filters = fDatabase->GetFilterManager())
          for (sLONG i = 1; i <= filters->GetCount(); ++i) {
            VRefPtr<VFilter> filter = VRefPtr<VFilter>::Adopt(filters->RetainFilterAt(i));
            if (!filter) continue;
            auto result = VRefPtr<VSRFilter>::Adopt(new VSRFilter(fDatabase, filter->GetName()));
            if (p.Matches(filter->GetName())) {
              result->AddHits(1);
              AddResult(result.Get());
            }
            if (p.Matches(filter->GetValue())) AddResultAndRelease(new VSRTextInFilter(result.Get(), filter->GetValue()));
            YieldWhenDue();
          }
      break;
    default: break;
  }
  std::stable_sort(fItemMap.begin(), fItemMap.end(),
                   [](const auto& a, const auto& b) { return a.first.CompareToString(b.first) == nexa::CR_SMALLER; });
}

void VSREngine::HandleItem(const VString& name, sLONG id) {
  const VSRParams& p = *fParams;
  switch (fPhase) {
    case kSRPhaseDatabaseMethods: {
      const sLONG code = fDatabase->GetDatabaseMethod(id);
      if (!PassesFilters(kMethodKind, code)) return;
      auto descriptor = VRefPtr<VCodeDescriptor>::Adopt(new VDatabaseMethodDesc(fDatabase, code, name, sWORD(id)));
      auto method = VRefPtr<VSRMethod>::Adopt(new VSRMethod(descriptor.Get()));
      if (p.fOperator == kSROperatorAny) AddResult(method.Get());
      if (p.Flag(kSRInMethods)) SearchMethod(method.Get());
      if (p.Flag(kSRComments)) AddCommentResult(method.Get());
      return;
    }
    case kSRPhaseMethods: {
      if (!PassesFilters(kMethodKind, id)) return;
      auto descriptor = VRefPtr<VCodeDescriptor>::Adopt(new VProjectMethodDesc(fDatabase, name, id));
      auto method = VRefPtr<VSRMethod>::Adopt(new VSRMethod(descriptor.Get()));
      // Found by its name alone, the method is listed without counting an occurrence.
      if (p.Flag(kSRProjectMethodNames) && p.Matches(name)) AddResult(method.Get());
      if (p.Flag(kSRInMethods)) SearchMethod(method.Get());
      if (p.Flag(kSRComments)) AddCommentResult(method.Get());
      return;
    }
    case kSRPhaseTriggers: {
      VDBQzTableProxy* table = GetTableProxy(id);
      const sLONG code = TriggerCodeOf(fDatabase, table);
      if (!PassesFilters(kMethodKind, code)) return;
      auto descriptor = VRefPtr<VCodeDescriptor>::Adopt(new VTriggerMethodDesc(fDatabase, id, code));
      auto method = VRefPtr<VSRMethod>::Adopt(new VSRMethod(descriptor.Get()));
      if (p.Flag(kSRInMethods)) SearchMethod(method.Get());
      if (p.Flag(kSRComments)) AddCommentResult(method.Get());
      return;
    }
    case kSRPhaseProjectForms:
    case kSRPhaseTableForms: {
      VDBQzTableProxy* table = fPhase == kSRPhaseTableForms ? fCurrentTable : nullptr;
      VFormList* forms = FormListOf(fDatabase, table);
      VFormInfo* info = forms ? forms->NewFormInfoByKey(id) : nullptr;
      if (!info) return;
      SearchForm(info);
      info->Release();
      return;
    }
    case kSRPhaseTables: {
      VDBQzTableProxy* table = GetTableProxy(id);
      if (!table || !PassesFilters(kTableKind, id)) return;
      auto result = VRefPtr<VSRTable>::Adopt(new VSRTable(table));
      if (p.Flag(kSRTableNames) && p.Matches(name)) {
        result->AddHits(1);
        AddResult(result.Get());
      }
      if (p.Flag(kSRComments)) AddCommentResult(result.Get());
      SearchFields(result.Get());
      return;
    }
    case kSRPhaseUsers: {
      VSecurityManager* security = fDatabase->GetSecurityManager();
      VRefPtr<VUser> user = security ? security->RetainUser(id) : nullptr;
      const VString text = user ? user->GetStartupMethod() : VString();
      if (text.IsEmpty()) return;
      MarkMethodUsed(text);
      auto result = VRefPtr<VSRUser>::Adopt(new VSRUser(id, name));
      bool found = false;
      if (p.fSearchType == kSRTypeText) {
        found = p.Matches(text);
      } else if (!p.Flag(kSRUnusedGlobalVariables) && !p.Flag(kSRUnusedLocalVariables) && !p.Flag(kSRUnusedMethods)) {
        Handle line = ParseFormulaText(0, text);
        found = line && (p.fSearchType == kSRTypeFormula ? CountFormulaInTokenLine(line) : CountInTokenLine(line, nullptr)) > 0;
        DisposeHandleIfAny(line);
      }
      if (found) AddResultAndRelease(new VSRReferenceInUser(result.Get(), text));
      return;
    }
    case kSRPhaseMenus: {
      const std::vector<VRefPtr<VTreeMenu>> menus = ListMenusOf(fDatabase, true);
      if (id < 1 || id > sLONG(menus.size())) return;
      VTreeMenu* bar = menus[size_t(id - 1)].Get();
      const bool shared = id > sLONG(ListMenusOf(fDatabase, false).size());
      if (!PassesDateFilter(shared ? kResType_SharedMenu : kResType_MenuBar, shared ? bar->GetDistantId() : bar->GetResourceId()))
        return;
      auto menu = VRefPtr<VSRMenu>::Adopt(new VSRMenu(fDatabase, name, bar->GetReference(), shared));
      if (p.Flag(kSRMenuBarNames) && p.Matches(name)) {
        menu->AddHits(1);
        AddResult(menu.Get());
      }
      VisitMenuItems(bar, [&](VTreeMenuItem& item, sLONG number) {
        if (p.Flag(kSRMenuItemTitles) && p.Matches(item.GetText()))
          AddResultAndRelease(new VSRTextInMenu(menu.Get(), item.GetText(), number, 0));
        const VString method = item.GetMethodName();
        if (!method.IsEmpty()) {
          if (p.Flag(kSRMenuItemMethods) && p.Matches(method))
            AddResultAndRelease(new VSRTextInMenu(menu.Get(), method, number, 1));
          MarkMethodUsed(method);
        }
        return false;
      });
      return;
    }
    case kSRPhaseTips: {
      auto tip = VRefPtr<VSRTip>::Adopt(new VSRTip(fDatabase, name, id));
      if (p.Flag(kSRTipNames) && p.Matches(name)) {
        tip->AddHits(1);
        AddResult(tip.Get());
      }
      VString text;
      VTipsManager_resource* tips = fDatabase->GetTipsManager();
      if (p.Flag(kSRTipTexts) && tips && tips->GetTipText(id, text, false) && !text.IsEmpty() && p.Matches(text))
        AddResultAndRelease(new VSRTextInTip(tip.Get(), text));
      return;
    }
    case kSRPhaseLists: {
      if (!PassesDateFilter(kChoiceListKind, id)) return;
      auto list = VRefPtr<VSRList>::Adopt(new VSRList(fDatabase, name));
      if (p.Flag(kSRListNames) && p.Matches(name)) {
        list->AddHits(1);
        AddResult(list.Get());
      }
      VEnumManager_resource* lists = fDatabase->GetEnumManager();
      if (!p.Flag(kSRListItems) || !lists) return;
      auto tree = VRefPtr<VTree>::Adopt(lists->LoadList(id));
      // Every item at any depth, with its positions from the top.
      std::vector<sLONG> path;
      std::function<void(VTree*)> walk = [&](VTree* level) {
        for (sLONG i = 0; level && i < level->GetItemCount(); ++i) {
          VTreeItem* item = level->GetItemAt(i + 1);
          path.push_back(i);
          if (p.Matches(item->GetTextRef())) AddResultAndRelease(new VSRTextInList(list.Get(), item->GetTextRef(), path));
          walk(item->GetSubList());
          path.pop_back();
          YieldWhenDue();
        }
      };
      walk(tree.Get());
      return;
    }
    default: return;
  }
}

void VSREngine::SearchForm(VFormInfo* form) {
  const VSRParams& p = *fParams;
  auto result = VRefPtr<VSRForm>::Adopt(new VSRForm(form, 0, nullptr));
  const bool passes = PassesFilters(kFormKind, form->GetFormKey());
  auto formMethod = [&]() { return result->NewFormMethodResult(*form); };
  if (passes) {
    if (p.Flag(kSRInForms)) SearchFormObjects(result.Get(), form);
    if (p.Flag(kSRInForms) && p.Flag(kSRComments)) AddCommentResult(result.Get());
    if (p.Flag(kSRFormNames)) {
      VString name, full;
      form->GetName(name);
      form->GetFullName(full);
      if (p.Matches(name) || p.Matches(full)) {
        result->AddHits(1);
        AddResult(result.Get());
      }
    }
  } else if (p.Flag(kSRInForms) && p.fOperator == kSROperatorAny) {
    if (VRefPtr<VSRMethod> method = formMethod(); method && PassesFilters(kMethodKind, form->GetFormMethodID())) {
      method->AddHits(1);
      AddResult(method.Get());
    }
  }
  if (p.Flag(kSRInForms) && (p.Flag(kSRInMethods) || p.Flag(kSRComments))) {
    if (VRefPtr<VSRMethod> method = formMethod()) {
      if (p.Flag(kSRInMethods)) SearchMethod(method.Get());
      if (p.Flag(kSRComments)) AddCommentResult(method.Get());
    }
  }
}

void VSREngine::SearchFormObjects(VSRForm* result, VFormInfo* form) {
  const VSRParams& p = *fParams;
  std::unique_ptr<LayoutEditor> loaded;
  LayoutEditor* editor = nullptr;
  // The form as its open editor shows it, else as it is stored.
  if (VFormEditorWindow* window = VFormEditorMgr::FindEditorWindow(form->GetTable(), form->GetFormKey()))
    editor = window->GetEditor();
  if (!editor) {
    loaded = std::make_unique<LayoutEditor>(form->GetTable(), form->GetFormKey());
    if (!loaded->LoadForm(-1)) return;
    editor = loaded.get();
  }
  const bool text = p.fSearchType == kSRTypeText;
  struct Property {
    SRFlag flag;
    sLONG id;
  };
  static const Property kTextProperties[] = {{kSRObjectNames, 201},   {kSRObjectTexts, 242},      {kSRVariables, 241},
                                             {kSRObjectTips, 246},    {kSRFormatsAndFilters, 170}, {kSRObjectStyleSheets, 230}};
  static const Property kNameProperties[] = {{kSRObjectNames, 201}, {kSRVariables, 241}, {kSRVariables, 540}, {kSRVariables, 541}};
  for (sLONG page = 0; page <= editor->GetPageCount(); ++page) {
    for (LayoutObjectIterator it(editor->GetPageObjects(page), false, true, true); LayoutObject* o = it.GetCurrent();
         it.Advance()) {
      auto match = [&](sLONG id) {
        VString value;
        if (!GetLayoutPropertyText(*o, id, value) || !p.Matches(value)) return false;
        AddResultAndRelease(new VSRReferenceInForm(result, page, o->GetName(), id, value));
        return true;
      };
      auto objectMethod = [&]() { return result->NewObjectMethodResult(*form, *o); };
      if (text) {
        for (const Property& property : kTextProperties)
          if (p.Flag(property.flag)) match(property.id);
        if (p.Flag(kSRObjectPictures)) match(354) || match(502) || match(504);
      } else if (p.fOperator == kSROperatorAny) {
        if (o->HasObjectMethod() && PassesFilters(kMethodKind, o->GetObjectMethodID())) {
          VRefPtr<VSRMethod> method = objectMethod();
          method->AddHits(1);
          AddResult(method.Get());
        }
      } else {
        // An entry object's variable is one of its formulas: searched as code there.
        for (const Property& property : kNameProperties)
          if (p.Flag(property.flag) && !(property.id == 241 && o->IsEditable())) match(property.id);
        SearchObjectFormulas(result, form, *o, page);
      }
      // The field a field object shows, by its name alone or with its table.
      if (auto* field = o->GetObjectType() == kObjectField ? dynamic_cast<FieldObject*>(o) : nullptr;
          field && p.Flag(kSRFieldNames)) {
        VString name;
        const VString reference = field->GetFieldReference();
        if (field->IsValidField()) GetFieldName(field->GetFieldTable(), field->fieldNumber, name);
        if ((!name.IsEmpty() && p.Matches(name)) || (!reference.IsEmpty() && p.Matches(reference)))
          AddResultAndRelease(new VSRReferenceInForm(result, page, o->GetName(), 240, reference));
      }
      if (fGlobals) {
        VString variable;
        for (sLONG id : {241, 540, 541})
          if ((id == 241 || o->GetObjectType() == 41) && GetLayoutPropertyText(*o, id, variable))
            CountVariableUse(*fGlobals, variable);
      }
      if (p.Flag(kSRInMethods) && o->HasObjectMethod()) SearchMethod(objectMethod().Get());
      YieldWhenDue();
    }
  }
}

// The formulas of an entry object: calls and variables they name are uses, and a formula that
// holds what is looked for is a reference to the object.
void VSREngine::SearchObjectFormulas(VSRForm* result, VFormInfo* form, LayoutObject& object, sLONG page) {
  auto* editable = object.IsEditable() ? dynamic_cast<EditableObject*>(&object) : nullptr;
  if (!editable) return;
  const VSRParams& p = *fParams;
  VDBQzTableProxy* table = form->GetTable();
  for (sLONG part = 0; part <= 3; ++part) {
    VString formula;
    editable->GetDataSourceText(part, formula);
    if (formula.IsEmpty()) continue;
    Handle line = ParseFormulaText(GetTableNumber(table), formula);
    if (!line) continue;
    if (fUnusedMethods || fGlobals) {
      if (fUnusedMethods)
        for (const SRToken& t : ReadTokens(line))
          if (t.kind == kTokenMethod || IsTextLiteral(t)) MarkMethodUsed(TokenName(line, t));
      if (fGlobals) CollectVariableUsage(line, nullptr, 0, false, *fGlobals);
    } else if (!p.Flag(kSRUnusedLocalVariables)) {
      const sLONG hits = p.fSearchType == kSRTypeFormula ? CountFormulaInTokenLine(line) : CountInTokenLine(line, table);
      if (hits > 0)
        AddResultAndRelease(new VSRReferenceInForm(result, page, object.GetName(), editable->GetDataSourcePropertyID(part), formula));
    }
    DisposeHandleIfAny(line);
  }
}

VSRVariableInfo& VSREngine::CountVariableUse(std::unordered_map<std::u16string, VRefPtr<VSRVariableInfo>>& map,
                                             const VString& name) {
  const std::u16string key = NormalizeSearchName(name);
  auto found = map.find(key);
  if (found == map.end())
    found = map.emplace(key, VRefPtr<VSRVariableInfo>::Adopt(new VSRVariableInfo(name, nullptr))).first;
  else
    ++found->second->fCount;
  return *found->second;
}

bool VSREngine::SearchFields(VSRTable* table) {
  const VSRParams& p = *fParams;
  bool found = false;
  VDBQzTableProxy* proxy = table->GetTable();
  for (sLONG field = proxy->GetFirstFieldNumber(); field > 0; field = proxy->GetNextFieldNumber(sWORD(field))) {
    if (p.Flag(kSRFieldNames)) {
      VString name;
      GetFieldName(proxy, field, name);
      if (!name.IsEmpty() && p.Matches(name)) {
        AddResultAndRelease(new VSRField(table, field));
        found = true;
      }
    }
    if (p.Flag(kSRComments)) {
      auto comment = VRefPtr<VSRExplorerComment>::Adopt(new VSRExplorerComment(table, field));
      found = SearchComment(comment.Get()) || found;
    }
  }
  return found;
}

void VSREngine::AddCommentResult(VSRObject* commented) {
  auto comment = VRefPtr<VSRExplorerComment>::Adopt(new VSRExplorerComment(commented));
  SearchComment(comment.Get());
}

bool VSREngine::SearchComment(VSRExplorerComment* comment) {
  VRefPtr<VComment> held = comment->FetchComment(false);
  if (!held) return false;
  VString text;
  held->GetText(text, VComment::kPlainText);
  bool added = false;
  sLONG number = 0;
  for (const auto& [line, start] : SplitCommentLines(text)) {
    ++number;
    (void)start;
    const sLONG hits = sLONG(fParams->FindAll(line).size());
    if (hits == 0) continue;
    AddResultAndRelease(new VSRReferenceInExplorerComment(comment, number, line, hits));
    added = true;
  }
  return added;
}

bool VSREngine::SearchMethod(VSRMethod* method) {
  VCodeDescriptor* descriptor = method->GetCodeDescriptor();
  if (!descriptor || !fDatabase) return false;
  if (!PassesFilters(kMethodKind, descriptor->GetIdentifier())) return false;
  sWORD error = 0;
  VRefPtr<VQzTokens> tokens = fDatabase->LoadMethodTokens(descriptor->GetIdentifier(), &error);
  if (!tokens) return false;
  if (fParams->AnyUnusedFlag()) {
    HandleMethodLines(method, *tokens);
    return false;
  }
  const size_t before = fPending.size();
  const sLONG table = method->GetDefaultTable();
  VDBQzTableProxy* proxy = table ? GetTableProxy(table) : nullptr;
  if (fParams->fSearchType == kSRTypeText) {
    // A token line that prints as several text lines gives one reference per text line.
    const std::vector<std::pair<VString, sLONG>> lines = MethodTextLines(*tokens, table, true);
    for (size_t index = 0; index < lines.size(); ++index) {
      const auto& [part, tokenLine] = lines[index];
      const sLONG hits = sLONG(fParams->FindAll(part).size());
      if (hits > 0) {
        VString shown = part;
        shown.RemoveWhiteSpaces();
        AddResultAndRelease(new VSRReferenceInMethod(method, tokenLine, sLONG(index), shown, hits, fParams->fText));
      }
      YieldWhenDue();
    }
  } else {
    for (sLONG n = 1; n <= tokens->CountLines(); ++n) {
      Handle line = tokens->GetLine(n);
      const sLONG hits =
          fParams->fSearchType == kSRTypeFormula ? CountFormulaInTokenLine(line) : CountInTokenLine(line, proxy);
      if (hits == 0) continue;
      VString text;
      TokensToText(table, line, text);
      text.RemoveWhiteSpaces();
      AddResultAndRelease(new VSRReferenceInMethod(method, n, n, text, hits, fParams->fText));
      YieldWhenDue();
    }
  }
  return fPending.size() > before;
}

sLONG VSREngine::CountInTokenLine(Handle line, VDBQzTableProxy* table) const {
  const VSRParams& p = *fParams;
  VDBQzTableProxy* current = table ? table : fCurrentTable;
  sLONG count = 0;
  for (const SRToken& t : ReadTokens(line)) {
    switch (t.kind) {
      case kTokenCommand:
        if (p.Flag(kSRCommands) && Word(t.bytes + 2) > 0 && p.Matches(TokenName(line, t))) ++count;
        break;
      case kTokenConstant:
        if (IsTextLiteral(t) && (p.Flag(kSRObjectNames) || p.Flag(kSRObjectTexts)) && p.Matches(TokenName(line, t)))
          ++count;
        break;
      case kTokenField: {
        if (!p.Flag(kSRTableNames) && !p.Flag(kSRFieldNames)) break;
        const FieldNames names = NamesOfField(t, current);
        if (HasBracket(p.fText)) {
          if (!names.reference.IsEmpty() && p.Matches(names.reference)) ++count;
        } else if (p.Flag(kSRTableNames) && !names.table.IsEmpty() && p.Matches(names.table)) {
          ++count;
        } else if (p.Flag(kSRFieldNames) && !names.field.IsEmpty() && p.Matches(names.field)) {
          ++count;
        }
        break;
      }
      case kTokenProcessVariable:
      case kTokenLocalVariable:
      case kTokenInterprocessVariable:
        if (p.Flag(kSRVariables) && p.Matches(TokenName(line, t))) ++count;
        break;
      case kTokenMethod:
        if (p.Flag(kSRMenuItemMethods) && p.Matches(TokenName(line, t))) ++count;
        break;
      case kTokenPluginCommand:
        if (p.Flag(kSRPluginCommands) && p.Matches(TokenName(line, t))) ++count;
        break;
      case kTokenComment:
        if (p.Flag(kSRComments)) count += sLONG(p.FindAll(TokenName(line, t)).size());
        break;
      case kTokenNamedConstant:
        if (p.Flag(kSRConstants) && p.Matches(TokenName(line, t))) ++count;
        break;
      default: break;
    }
  }
  return count;
}

namespace {

bool TokensEqual(Handle aLine, const SRToken& a, Handle bLine, const SRToken& b, VDBQzTableProxy* current) {
  if (a.kind != b.kind) return false;
  switch (a.kind) {
    case kTokenOperator: return a.bytes[2] == b.bytes[2];
    case kTokenCommand:
    case kTokenParameter: return Word(a.bytes + 2) == Word(b.bytes + 2);
    case kTokenConstant: {
      if (a.bytes[2] != b.bytes[2]) {
        // Numbers compare by value whatever their kind of literal.
        auto numeric = [](uint8_t k) { return k == kTokenReal || k == kTokenLongint || k == kTokenLong8; };
        if (!numeric(a.bytes[2]) || !numeric(b.bytes[2])) return false;
      }
      if (a.bytes[2] == kTokenString)
        return TokenName(aLine, a).EqualToString(TokenName(bLine, b), false);
      return a.size == b.size && std::memcmp(a.bytes + 2, b.bytes + 2, size_t(a.size - 2)) == 0;
    }
    case kTokenField: {
      const VFieldToken fa = VFieldToken::Read(a.bytes), fb = VFieldToken::Read(b.bytes);
      const sLONG ta = fa.table ? fa.table : GetTableNumber(current), tb = fb.table ? fb.table : GetTableNumber(current);
      return ta == tb && fa.field == fb.field && a.size == b.size &&
             std::memcmp(a.bytes + 8, b.bytes + 8, size_t(a.size - 8)) == 0;
    }
    case kTokenProcessVariable:
    case kTokenMethod:
    case kTokenLocalVariable:
    case kTokenInterprocessVariable:
    case kTokenComment:
    case kTokenUnrecognisedText:
    case kTokenSQLText:
    case kTokenPluginCommand:
    case kTokenNamedConstant: {
      // Coded references (by numbers) compare by their codes; a code never equals a name.
      const uint8_t* na = a.bytes + (a.kind == kTokenComment || a.kind == kTokenUnrecognisedText || a.kind == kTokenSQLText ? 4 : 2);
      const uint8_t* nb = b.bytes + (na - a.bytes);
      sLONG x = 0, y = 0;
      const bool codedA = (a.kind == kTokenPluginCommand || a.kind == kTokenNamedConstant) && ReadNumberedReference(na, &x, &y);
      const bool codedB = (b.kind == kTokenPluginCommand || b.kind == kTokenNamedConstant) && ReadNumberedReference(nb, &x, &y);
      if (codedA || codedB) return codedA && codedB && na[0] == nb[0] && std::memcmp(na, nb, size_t(na[0]) + 1) == 0;
      return TokenName(aLine, a).EqualToString(TokenName(bLine, b), false);
    }
    default: return true;
  }
}

}  // namespace

sLONG VSREngine::CountFormulaInTokenLine(Handle line) const {
  if (!fPattern) return 0;
  const std::vector<SRToken> pattern = ReadTokens(fPattern);
  if (pattern.empty()) return 1;
  const std::vector<SRToken> tokens = ReadTokens(line);
  sLONG count = 0;
  size_t at = 0;
  while (at + pattern.size() <= tokens.size()) {
    size_t k = 0;
    while (k < pattern.size() && TokensEqual(fPattern, pattern[k], line, tokens[at + k], fCurrentTable)) ++k;
    if (k == pattern.size()) {
      ++count;
      at += pattern.size();  // occurrences never overlap
    } else {
      ++at;
    }
  }
  return count;
}

namespace {

// Appends a token whose counted text (at offset `at`) is replaced, in the line's encoding.
void AppendRenamed(std::vector<uint8_t>& out, const SRToken& t, sLONG at, const VString& text, sWORD version) {
  std::string bytes;
  if (version >= kUTF8TokenFormatVersion) {
    bytes = text.ToUTF8();
  } else {
    uint8_t buffer[256];
    TextToTokenString(text, buffer, sizeof buffer);
    bytes.assign(reinterpret_cast<const char*>(buffer + 1), buffer[0]);
  }
  if (bytes.size() > 255) bytes.resize(255);
  const size_t start = out.size();
  out.insert(out.end(), t.bytes, t.bytes + at);
  out.push_back(uint8_t(bytes.size()));
  out.insert(out.end(), bytes.begin(), bytes.end());
  if ((out.size() - start) % 2) out.push_back(0);
}

// A token written as text the parser reads again (for names the token cannot hold: commands and
// field references).
void AppendAsText(std::vector<uint8_t>& out, const SRToken& t, const VString& text, sWORD version) {
  SRToken shape;
  const uint8_t head[4] = {kTokenUnrecognisedText, t.attribute, 0, 0};
  shape.bytes = head;
  AppendRenamed(out, shape, 4, text, version);
}

}  // namespace

sLONG VSREngine::RenderLineWithReplacements(Handle line, VDBQzTableProxy* table, sWORD version, VString& out) const {
  const VSRParams& p = *fParams;
  VDBQzTableProxy* current = table ? table : fCurrentTable;
  std::vector<uint8_t> data;
  sLONG count = 0;
  for (const SRToken& t : ReadTokens(line)) {
    VString name = TokenName(line, t);
    bool changed = false;
    switch (t.kind) {
      case kTokenCommand:
        if (p.Flag(kSRCommands) && p.ReplaceIn(name)) {
          AppendAsText(data, t, name, version);
          changed = true;
        }
        break;
      case kTokenConstant:
        if (IsTextLiteral(t) && (p.Flag(kSRObjectNames) || p.Flag(kSRObjectTexts)) && p.ReplaceIn(name)) {
          AppendRenamed(data, t, 4, name, version);
          changed = true;
        }
        break;
      case kTokenField: {
        if (!p.Flag(kSRTableNames) && !p.Flag(kSRFieldNames)) break;
        FieldNames names = NamesOfField(t, current);
        VString text;
        if (HasBracket(p.fText)) {
          text = names.reference;
          changed = !text.IsEmpty() && p.ReplaceIn(text);
        } else {
          const bool inTable = p.Flag(kSRTableNames) && !names.table.IsEmpty() && p.ReplaceIn(names.table);
          const bool inField = !inTable && p.Flag(kSRFieldNames) && !names.field.IsEmpty() && p.ReplaceIn(names.field);
          changed = inTable || inField;
          text = VString("[");
          text += names.table;
          text += VString("]");
          text += names.field;
        }
        if (changed) AppendAsText(data, t, text, version);
        break;
      }
      case kTokenProcessVariable:
      case kTokenLocalVariable:
      case kTokenInterprocessVariable:
        if (p.Flag(kSRVariables) && p.ReplaceIn(name)) {
          // The prefix goes with the name: what it becomes says which kind of variable it is.
          AppendAsText(data, t, name, version);
          changed = true;
        }
        break;
      case kTokenMethod:
        if (p.Flag(kSRMenuItemMethods) && p.ReplaceIn(name)) {
          AppendRenamed(data, t, 2, name, version);
          changed = true;
        }
        break;
      case kTokenPluginCommand:
      case kTokenNamedConstant:
        if (p.Flag(t.kind == kTokenPluginCommand ? kSRPluginCommands : kSRConstants) && p.ReplaceIn(name)) {
          AppendAsText(data, t, name, version);
          changed = true;
        }
        break;
      case kTokenComment:
        if (p.Flag(kSRComments)) {
          const sLONG n = p.ReplaceAll(name);
          if (n > 0) {
            AppendRenamed(data, t, 4, name, version);
            count += n - 1;
            changed = true;
          }
        }
        break;
      default: break;
    }
    if (changed) ++count;
    else data.insert(data.end(), t.bytes, t.bytes + t.size);
  }
  Handle rebuilt = NewHandleChecked(kTokenLineHeaderSize + sLONG(data.size()));
  if (!rebuilt) return 0;
  uint8_t* bytes = reinterpret_cast<uint8_t*>(*rebuilt);
  WriteTokenLineHeader(bytes, sWORD(data.size()));
  bytes[14] = uint8_t(version);
  bytes[15] = uint8_t(version >> 8);
  if (!data.empty()) std::memcpy(bytes + kTokenLineHeaderSize, data.data(), data.size());
  TokensToText(GetTableNumber(current), rebuilt, out);
  DisposeHandleIfAny(rebuilt);
  return count;
}

bool VSREngine::PassesDateFilter(OsType kind, sLONG id) const {
  if (fParams->fDateOperator == kSRDateAny) return true;
  CPseudoResManager* resources = fDatabase ? fDatabase->GetPseudoResourceManager() : nullptr;
  nexa::VTime time;
  if (!resources || !resources->GetResourceTime(kind, id, time)) return false;
  sWORD year = 0, month = 0, day = 0, h = 0, mi = 0, s = 0, ms = 0;
  time.GetLocalTime(year, month, day, h, mi, s, ms);
  const sLONG julian = JulianDay(year, month, day);
  switch (fParams->fDateOperator) {
    case kSRDateOn: return julian == fParams->fDate;
    case kSRDateBefore: return julian < fParams->fDate;
    case kSRDateAfter: return julian > fParams->fDate;
    case kSRDateNotOn: return julian != fParams->fDate;
    default: return false;
  }
}

bool VSREngine::PassesFolderFilter(OsType kind, sLONG id) const {
  if (fParams->fFolder == 0) return true;
  auto* groups = fDatabase ? dynamic_cast<GroupMgr*>(fDatabase->GetGroupManager()) : nullptr;
  if (!groups) return false;
  ObjectQz* object = groups->FindObjectByResourceType(kind, kind == kTableKind ? id + 1 : id);
  ObjectQzGroup* chosen = groups->FindGroupObject(fParams->fFolder);
  if (!object || !chosen) return false;
  // In the chosen folder, or in a folder below it at any depth.
  for (ObjectQzGroup* folder = object->GetParent(); folder; folder = folder->GetParent())
    if (folder == chosen) return true;
  return false;
}

bool VSREngine::PassesFilters(OsType kind, sLONG id) const {
  if (!PassesDateFilter(kind, id)) return false;
  if (kind == kMethodKind || kind == kTableKind || kind == kFormKind) return PassesFolderFilter(kind, id);
  return true;
}

void VSREngine::AddResult(VSRObject* result) {
  if (!result) return;
  fOccurrences += result->GetHitCount();
  fPending.emplace_back(result);
}

void VSREngine::AddResultAndRelease(VSRObject* result) {
  if (!result) return;
  AddResult(result);
  result->Release();
}

void VSREngine::FlushPendingResults(VTree* list) {
  for (VRefPtr<VSRObject>& result : fPending) {
    if (list) FindOrAddListItem(list, result.Get());
    fAll.push_back(result);
  }
  fPending.clear();
}

void VSREngine::UpdateStatusText() {
  static const std::pair<const char*, const char*> kTexts[] = {
      {"", ""},
      {"SR_SearchingTables", "Searching Tables..."},
      {"SR_SearchingTips", "Searching Tips..."},
      {"SR_SearchingMenus", "Searching Menus..."},
      {"SR_SearchingLists", "Searching Lists..."},
      {"SR_SearchingTableForms", "Searching Table Forms..."},
      {"SR_SearchingMethods", "Searching Project Methods..."},
      {"SR_SearchingTriggers", "Searching Triggers..."},
      {"SR_SearchingPictures", "Searching Pictures..."},
      {"SR_SearchingProjectForms", "Searching Project Forms..."},
      {"SR_SearchingFilters", "Searching Filters..."},
      {"SR_SearchingDatabaseMethods", "Searching Database Methods..."},
      {"", ""},
      {"SR_SearchingUserMethods", "Searching Methods referenced in Users..."},
      {"SR_SearchDone", "{count_occurences} Occurrence(s) Found."},
  };
  const VString occurrences = VString::Printf("%d", int(fOccurrences)), replaced = VString::Printf("%d", int(fReplaced));
  const std::vector<std::pair<const char*, VString>> values = {{"count_occurences", occurrences},
                                                               {"count_replace", replaced}};
  if (fPhase >= 0 && fPhase <= kSRPhaseDone)
    fStatus = kTexts[fPhase].first[0] ? FormatSearchText(kTexts[fPhase].first, kTexts[fPhase].second, values) : VString();
  else if (fPhase == kSRPhaseReplaced && fReplaceRefused)
    fStatus = FormatSearchText("SR_ReplaceRefused", "Nothing Replaced: an object to change is held elsewhere.", values);
  else if (fPhase == kSRPhaseReplacing)
    fStatus = FormatSearchText("SR_Replacing", "{count_replace} Replaced Occurrence(s) on {count_occurences}...", values);
  else if (fPhase == kSRPhaseReplaced && fReplaced == fOccurrences)
    fStatus = FormatSearchText("SR_ReplaceAllDone", "All {count_occurences} Occurrence(s) Successfully Replaced.", values);
  else if (fPhase == kSRPhaseReplaced)
    fStatus = FormatSearchText("SR_ReplaceDone", "{count_replace} Replaced Occurrence(s) on {count_occurences}.", values);
  else
    fStatus.Clear();
}

void VSREngine::Finish() {
  if (fUnusedMethods) ReportUnusedMethods();
  if (fGlobals) ReportUnusedVariables(*fGlobals);
  fUnusedMethods.reset();
  fGlobals.reset();
  UpdateStatusText();
}

// --- unused objects ---

void VSREngine::MarkMethodUsed(const VString& name) {
  if (!fUnusedMethods) return;
  VString bare = name;
  const nexa::VIndex paren = bare.FindRawString(VString("("));
  if (paren > 0) bare.Truncate(paren - 1);
  bare.RemoveWhiteSpaces();
  fUnusedMethods->erase(NormalizeSearchName(bare));
}

void VSREngine::HandleMethodLines(VSRMethod* method, const VQzTokens& tokens) {
  const VSRParams& p = *fParams;
  if (p.Flag(kSRUnusedLocalVariables)) CollectLocalVariables(method, tokens);
  for (sLONG n = 1; n <= tokens.CountLines(); ++n) {
    Handle line = tokens.GetLine(n);
    if (fUnusedMethods) {
      for (const SRToken& t : ReadTokens(line))
        if (t.kind == kTokenMethod || IsTextLiteral(t)) MarkMethodUsed(TokenName(line, t));
    }
    if (fGlobals) CollectVariableUsage(line, method, n, false, *fGlobals);
  }
}

void VSREngine::CollectVariableUsage(Handle line, VSRMethod* method, sLONG lineNumber, bool local,
                                     std::unordered_map<std::u16string, VRefPtr<VSRVariableInfo>>& map) {
  bool declaring = false;
  VString text;
  for (const SRToken& t : ReadTokens(line)) {
    if (t.kind == kTokenCommand && DeclaresItsVariables(Word(t.bytes + 2))) declaring = true;
    const bool wanted = local ? t.kind == kTokenLocalVariable
                              : (t.kind == kTokenProcessVariable || t.kind == kTokenInterprocessVariable);
    if (!wanted) continue;
    const VString name = TokenName(line, t);
    if (declaring && method) {
      if (text.IsEmpty()) {
        TokensToText(method->GetDefaultTable(), line, text);
        text.RemoveWhiteSpaces();
      }
      // A declaration counts as the variable is met, and the first one is kept for the report.
      VSRVariableInfo& info = CountVariableUse(map, name);
      if (!info.fDeclaration)
        info.fDeclaration = VRefPtr<VSRVariableDeclaration>::Adopt(method->NewVariableDeclaration(lineNumber, text));
    } else {
      CountVariableUse(map, name);
    }
  }
}

void VSREngine::CollectLocalVariables(VSRMethod* method, const VQzTokens& tokens) {
  std::unordered_map<std::u16string, VRefPtr<VSRVariableInfo>> locals;
  for (sLONG n = 1; n <= tokens.CountLines(); ++n) CollectVariableUsage(tokens.GetLine(n), method, n, true, locals);
  ReportUnusedVariables(locals);
}

void VSREngine::ReportUnusedMethods() {
  for (const auto& [key, name] : *fUnusedMethods) {
    (void)key;
    auto descriptor = VRefPtr<VCodeDescriptor>::Adopt(new VProjectMethodDesc(fDatabase, name, fDatabase->FindProjectMethod(name)));
    auto method = VRefPtr<VSRMethod>::Adopt(new VSRMethod(descriptor.Get()));
    method->SetHitCount(1);
    AddResult(method.Get());
  }
}

void VSREngine::ReportUnusedVariables(std::unordered_map<std::u16string, VRefPtr<VSRVariableInfo>>& map) {
  std::vector<VSRVariableDeclaration*> unused;
  for (auto& [key, info] : map)
    if (info->fDeclaration && info->fCount == 1) unused.push_back(info->fDeclaration.Get());
  std::sort(unused.begin(), unused.end(), [](VSRVariableDeclaration* a, VSRVariableDeclaration* b) {
    return a->GetTitleText().CompareToString(b->GetTitleText()) == nexa::CR_SMALLER;
  });
  VString last;
  for (size_t i = 0; i < unused.size(); ++i) {
    const VString title = unused[i]->GetTitleText();
    if (i > 0 && title.EqualToStringRaw(last)) continue;
    last = title;
    AddResult(unused[i]);
  }
}

// --- dependencies ---

void VSREngine::AddDependency(VSRObject* result, bool counting) {
  if (!result) return;
  const std::string key = DependencyKey(result);
  auto found = fDependencies.find(key);
  if (found == fDependencies.end()) {
    if (counting) result->AddHits(1);
    fDependencies.emplace(key, VRefPtr<VSRObject>(result));
    fDependencyQueue.emplace_back(result);
  } else {
    found->second->AddHits(1);
  }
}

void VSREngine::AddMethodDependency(const VString& name) {
  if (!fDatabase || name.IsEmpty()) return;
  if (HasWildChar(name)) return;
  const sLONG id = fDatabase->FindProjectMethod(name);
  if (id <= 0) return;
  VString stored = name;
  if (VMethodList* list = fDatabase->GetMethodList()) list->GetMethodNameById(id, stored);
  auto descriptor = VRefPtr<VCodeDescriptor>::Adopt(new VProjectMethodDesc(fDatabase, stored, id));
  AddDependency(VRefPtr<VSRMethod>::Adopt(new VSRMethod(descriptor.Get())).Get(), true);
}

void VSREngine::AddTableDependency(VDBQzTableProxy* table) {
  if (table) AddDependency(VRefPtr<VSRTable>::Adopt(new VSRTable(table)).Get(), true);
}

void VSREngine::AddFormDependencyByName(VDBQzTableProxy* table, const VString& name) {
  if (!fDatabase || name.IsEmpty()) return;
  if (fParams->Flag(kSRTableNames)) AddTableDependency(table);
  AddFormDependency(table, name);
}

void VSREngine::AddFormDependency(VDBQzTableProxy* table, const VString& name) {
  if (!fDatabase || name.IsEmpty() || HasWildChar(name)) return;
  VFormList* forms = FormListOf(fDatabase, table);
  VFormInfo* info = forms ? forms->NewFormInfoByName(name) : nullptr;
  if (!info) return;
  AddDependency(VRefPtr<VSRForm>::Adopt(new VSRForm(info, 0, nullptr)).Get(), true);
  info->Release();
}

void VSREngine::ScanMethodDependencies(const VQzTokens& tokens, VDBQzTableProxy* table) {
  for (sLONG n = 1; n <= tokens.CountLines(); ++n) ScanTokensForDependencies(tokens.GetLine(n), table);
}

void VSREngine::ScanTokensForDependencies(Handle line, VDBQzTableProxy* table) {
  const std::vector<SRToken> tokens = ReadTokens(line);
  // The parameters of a command, numbered from 1: the text of each that is a single text literal,
  // empty for the others.
  auto literalParameters = [&](size_t command, std::vector<VString>& out) {
    out.clear();
    if (command + 1 >= tokens.size() || tokens[command + 1].kind != kTokenOpenParenthesis) return;
    sLONG depth = 0;
    size_t start = command + 2;
    for (size_t i = command + 2; i < tokens.size(); ++i) {
      const uint8_t kind = tokens[i].kind;
      if (kind == kTokenOpenParenthesis) ++depth;
      if (kind == kTokenCloseParenthesis) --depth;
      if (depth >= 0 && !(depth == 0 && kind == kTokenSeparator)) continue;
      out.push_back(i == start + 1 && IsTextLiteral(tokens[start]) ? TokenName(line, tokens[start]) : VString());
      start = i + 1;
      if (depth < 0) break;
    }
  };
  std::vector<VString> parameters;
  for (size_t i = 0; i < tokens.size(); ++i) {
    const SRToken& t = tokens[i];
    switch (t.kind) {
      case kTokenCommand: {
        const sLONG command = Word(t.bytes + 2);
        std::vector<sLONG> methodParameters;
        switch (command) {
          case 153: methodParameters = {7}; break;
          case 155: case 190: case 317: case 373: case 1007: methodParameters = {1}; break;
          case 197: methodParameters = {5, 6}; break;
          case 651: case 1085: methodParameters = {2}; break;
          case 982: methodParameters = {3}; break;
          default: break;
        }
        literalParameters(i, parameters);
        for (sLONG n : methodParameters)
          if (n <= sLONG(parameters.size())) AddMethodDependency(parameters[size_t(n - 1)]);
        static const sLONG kFormCommands[] = {5, 40, 54, 55, 299, 674, 675, 807, 808, 810, 969, 1103, 1138};
        if (std::find(std::begin(kFormCommands), std::end(kFormCommands), command) != std::end(kFormCommands) &&
            !parameters.empty()) {
          // A first parameter that is a table token gives the table; the next literal names the form.
          VDBQzTableProxy* formTable = nullptr;
          size_t first = command == 1138 ? 1 : 0;
          if (i + 2 < tokens.size() && tokens[i + 2].kind == kTokenField && VFieldToken::Read(tokens[i + 2].bytes).field == 0) {
            formTable = FieldTable(tokens[i + 2], table, nullptr);
            ++first;
          }
          if (first < parameters.size()) AddFormDependencyByName(formTable, parameters[first]);
        }
        break;
      }
      case kTokenField: {
        const VFieldToken field = VFieldToken::Read(t.bytes);
        if (field.field > 0 ? fParams->Flag(kSRFieldNames) : fParams->Flag(kSRTableNames))
          AddTableDependency(FieldTable(t, table, nullptr));
        break;
      }
      case kTokenMethod: AddMethodDependency(TokenName(line, t)); break;
      case kTokenPluginCommand:
        if (fParams->Flag(kSRPluginCommands)) AddPluginCommandDependency(line, t.bytes);
        break;
      default: break;
    }
  }
}

void VSREngine::AddPluginCommandDependency(Handle line, const uint8_t* token) {
  const IPluginCommandTable* plugins = InstalledPluginCommandTable();
  if (!plugins) return;
  sLONG plugin = 0, command = 0, index = 0;
  if (ReadCodedPluginReference(token + 2, &plugin, &command)) index = plugins->FindPluginCommand(plugin, command);
  else index = plugins->FindPluginCommandByName(CountedText(line, token + 2));
  VString name;
  if (index <= 0 || !plugins->GetCommand(index, name, plugin, command)) return;
  VRefPtr<VSRPlugin>& owner = fPlugins[plugin];
  if (!owner) owner = VRefPtr<VSRPlugin>::Adopt(new VSRPlugin(plugin));
  AddDependency(VRefPtr<VSRPluginCommand>::Adopt(new VSRPluginCommand(owner.Get(), name)).Get(), true);
}

void VSREngine::WalkDependencies() {
  if (!fDependenciesStarted) {
    fDependenciesStarted = true;
    for (const VRefPtr<VSRObject>& object : fParams->fObjects) {
      object->SetHitCount(0);
      AddDependency(object.Get(), true);
    }
    return;
  }
  if (!fDependencyQueue.empty()) {
    VRefPtr<VSRObject> next = fDependencyQueue.front();
    VQzDatabase* database = next->GetDatabase();
    if (!database || database == fDatabase) next->ExploreDependencies(*this);
    fDependencyQueue.pop_front();
    return;
  }
  for (auto& [key, result] : fDependencies)
    if (result->GetHitCount() > 0) AddResult(result.Get());
  SetPhase(kSRPhaseDone);
}

// --- replacing ---

void VSREngine::StartReplacing(VTree* list) {
  std::vector<VSRObject*> collected;
  std::function<void(VTree*)> walk = [&](VTree* tree) {
    if (!tree) return;
    for (sLONG i = 0; i < tree->GetItemCount(); ++i) {
      VTreeItem* item = tree->GetItemAt(i + 1);
      for (auto* r = static_cast<VSRObject*>(item->GetUserData()); r; r = r->GetParent())
        if (std::find(collected.begin(), collected.end(), r) == collected.end()) collected.push_back(r);
      walk(item->GetSubList());
    }
  };
  walk(list);
  if (!list)
    for (const VRefPtr<VSRObject>& r : fAll)
      for (VSRObject* o = r.Get(); o; o = o->GetParent())
        if (std::find(collected.begin(), collected.end(), o) == collected.end()) collected.push_back(o);
  fReplaceTree.clear();
  fReplaceCollected.clear();
  fReplaceQueue.clear();
  for (VSRObject* r : collected) {
    fReplaceCollected.emplace_back(r);
    if (VSRObject* parent = r->GetParent()) fReplaceTree.emplace(parent, VRefPtr<VSRObject>(r));
    else fReplaceQueue.emplace_back(r);
  }
  fEnded = false;
  fReplaceRefused = false;
  fProgress = 0;
  fReplaced = 0;
  // All or nothing: every result that will change is taken first (its lock, its editor's
  // unsaved lines), and one refused leaves every other as it is.
  for (size_t i = 0; i < fReplaceCollected.size(); ++i) {
    if (fReplaceCollected[i]->ReserveForReplace(*this)) continue;
    for (size_t j = 0; j <= i; ++j) fReplaceCollected[j]->ReleaseReservation();
    fReplaceTree.clear();
    fReplaceQueue.clear();
    fReplaceCollected.clear();
    fReplaceRefused = true;
    fEnded = true;
    fProgressMax = 0;
    fPhase = kSRPhaseReplaced;
    UpdateStatusText();
    return;
  }
  fParams->fReplacing = true;
  fProgressMax = sLONG(fReplaceQueue.size());
  fPhase = kSRPhaseReplacing;
  UpdateStatusText();
}

void VSREngine::ReplaceNext() {
  if (fPhase != kSRPhaseReplacing) return;
  if (fReplaceQueue.empty()) {
    EndReplacing();
    return;
  }
  VRefPtr<VSRObject> root = fReplaceQueue.front();
  fReplaceQueue.pop_front();
  fProgress = fProgressMax - sLONG(fReplaceQueue.size());
  ReplaceInResult(root.Get());
}

void VSREngine::ReplaceInResult(VSRObject* result) {
  result->SetReplaced(false);
  result->SetReplaceCount(0);
  if (result->StartReplace(*this)) {
    auto range = fReplaceTree.equal_range(result);
    std::vector<VRefPtr<VSRObject>> children;
    for (auto it = range.first; it != range.second; ++it) children.push_back(it->second);
    for (VRefPtr<VSRObject>& child : children) {
      ReplaceInResult(child.Get());
      YieldWhenDue();
    }
    result->FinishReplace(*this);
  }
  fReplaced += result->GetReplaceCount();
}

void VSREngine::EndReplacing() {
  if (fEnded) return;
  fEnded = true;
  fPhase = kSRPhaseReplaced;
  fReplaced = 0;
  for (const VRefPtr<VSRObject>& r : fReplaceCollected)
    if (r->IsReplaced()) fReplaced += r->GetReplaceCount();
  fParams->fReplacing = false;
  UpdateStatusText();
}

// --- the results list ---

namespace {

// Every row above the item counts the hits too, and shows its new total.
void AddHitsToAncestors(VTreeItem* item, sLONG hits) {
  for (VTreeItem* parent = item->RetainParentItem(); parent;) {
    if (auto* owner = static_cast<VSRObject*>(parent->GetUserData())) {
      owner->AddHits(hits);
      const sLONG total = owner->GetHitCount();
      parent->SetTextProperty(VString("Qz_additional_text"), total ? VString::Printf("%d", int(total)) : VString());
    }
    VTreeItem* next = parent->RetainParentItem();
    parent->Release();
    parent = next;
  }
}

}  // namespace

void VSREngine::SetOccurrenceText(VTreeItem* item, VSRObject* result) {
  const sLONG hits = result->GetHitCount();
  if (hits > 1) item->SetTextProperty(VString("Qz_additional_text"), VString::Printf("%d", int(hits)));
  if (hits == 0) return;
  AddHitsToAncestors(item, hits);
}

VTreeItem* VSREngine::FindOrAddListItem(VTree* list, VSRObject* result) {
  VTree* where = list;
  if (VSRObject* parent = result->GetListParent()) {
    VTreeItem* parentItem = FindOrAddListItem(list, parent);
    if (!parentItem) return nullptr;
    where = parentItem->GetSubList();
    if (!where) {
      auto sub = VRefPtr<VTree>::Adopt(new VTree(list->GetDatabase()));
      parentItem->SetSubList(sub.Get());
      where = parentItem->GetSubList();
    }
  }
  for (sLONG i = 0; i < where->GetItemCount(); ++i)
    if (where->GetItemAt(i + 1)->GetUserData() == result) return where->GetItemAt(i + 1);
  VTreeItem* item = where->AddNewItem(result->GetTitleText(), fItemCounter++, 0, result, where->GetItemCount() + 1);
  if (!item) return nullptr;
  item->SetCollapsed(false);
  item->SetLongProperty(VString("kind"), result->GetKind());
  VString tip;
  if (result->GetTip(tip)) item->SetTextProperty(VString("Qz_tip"), tip);
  SetOccurrenceText(item, result);
  item->Release();
  return item;
}

void VSREngine::RemoveResultItem(VTreeItem* item) {
  if (!item) return;
  VTree* list = item->GetParentTree();
  auto* result = static_cast<VSRObject*>(item->GetUserData());
  const sLONG hits = result ? result->GetHitCount() : 0;
  fOccurrences -= hits;
  AddHitsToAncestors(item, -hits);
  if (!list) return;
  list->RemoveItem(item, true);
  while (list->HasItems()) {
    VTreeItem* first = list->GetItemAt(1);
    auto* owner = static_cast<VSRObject*>(first->GetUserData());
    if (first->HasChildren() || !owner || owner->GetHitCount() != 0) break;
    list->RemoveItem(first, true);
  }
}

sLONG SearchJulianDay(sLONG year, sLONG month, sLONG day) { return JulianDay(year, month, day); }

bool SearchDesignIntoList(VQzDatabase* database, VTree* list, uLONG searchType, sLONG op, const VString& text,
                          uLONG dateOperator, sLONG julianDay, const VString& folder, uLONG flags) {
  if (!database || !list) return false;
  list->RemoveAllItems(true, false, true, false, 1);
  auto params = VRefPtr<VSRParams>::Adopt(new VSRParams());
  params->fSearchType = searchType;
  params->fOperator = op;
  params->fDateOperator = dateOperator;
  params->fDate = dateOperator == kSRDateAny ? 0 : julianDay;
  params->SetFlags(flags);
  if (!folder.IsEmpty()) {
    auto* groups = dynamic_cast<GroupMgr*>(database->GetGroupManager());
    ObjectQzGroup* group = groups ? groups->FindGroupByName(folder) : nullptr;
    params->fFolder = group ? group->GetID() : 0;
  }
  if (searchType == kSRTypeDependencies) {
    std::vector<VString> names;
    text.GetSubStrings(u';', names, false);
    for (VString& name : names) {
      name.RemoveWhiteSpaces();
      const sLONG id = database->FindProjectMethod(name);
      if (id <= 0) continue;
      auto descriptor = VRefPtr<VCodeDescriptor>::Adopt(new VProjectMethodDesc(database, name, id));
      params->fObjects.emplace_back(VRefPtr<VSRMethod>::Adopt(new VSRMethod(descriptor.Get())));
    }
  } else {
    params->fText = text;
  }
  VSREngine engine(database, params.Get(), nullptr);
  const bool ended = engine.RunToEnd(list);
  // The design search benchmark reads how long the longest step took.
  if (std::getenv("QZ_SEARCH_STEP_REPORT"))
    std::fprintf(stderr, "search: longest step %lld us\n", static_cast<long long>(engine.GetLongestStepMicroseconds()));
  // The results go with the engine: the language's rows keep their texts and properties only.
  std::function<void(VTree*)> forget = [&](VTree* tree) {
    for (sLONG i = 0; tree && i < tree->GetItemCount(); ++i) {
      tree->GetItemAt(i + 1)->SetUserData(nullptr);
      forget(tree->GetItemAt(i + 1)->GetSubList());
    }
  };
  forget(list);
  return ended;
}
