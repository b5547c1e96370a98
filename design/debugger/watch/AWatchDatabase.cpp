#include "design/debugger/watch/AWatchDatabase.h"

#include <map>

#include "database/IQzRemoteEngine.h"
#include "database/TableProxyHelpers.h"
#include "database/VDBBaseContext.h"
#include "database/VDBTableContext.h"
#include "database/VNamedSelection.h"
#include "database/VNamedSet.h"
#include "database/VNamedSetOperations.h"
#include "design/debugger/AStack.h"
#include "design/debugger/watch/AWatchContext.h"
#include "design/debugger/watch/WatchTexts.h"
#include "language/interpreter/FieldAccess.h"
#include "language/interpreter/VDBLanguageContext.h"
#include "language/interpreter/VDBLanguageRoot.h"
#include "language/interpreter/VNamedSetList.h"
#include "language/interpreter/calcblock.h"
#include "language/values/ValueConversions.h"
#include "network/protocol/QzNamedSetRequests.h"
#include "platform/fundus/VStream.h"

using nexa::sLONG;
using nexa::sWORD;
using nexa::VString;

namespace {

constexpr sLONG kDatabaseLabels = 856;
constexpr sLONG kDatabaseWords = 852;
constexpr sLONG kDatabaseBooleans = 50;

VDBBaseContext* DatabaseBaseContext(AWatchContext& ctx) {
  VDBLanguageContext* context = ctx.GetLanguageContext();
  return context ? context->GetBaseContext() : nullptr;
}

void DatabaseTableReference(sLONG table, VString& out) {
  VString name;
  GetTableName(GetTableProxy(table), name);
  out = "[";
  out.AppendString(name);
  out.AppendUniChar(u']');
}

bool DatabaseTableValid(sLONG table) { return table > 0 && table <= CountTables() && GetTableProxy(table); }

// The settings of the process's database context, one kind each.
class AWatchDatabaseSetting final : public AWatch {
 public:
  explicit AWatchDatabaseSetting(sLONG kind) : AWatch(kind) {}
  AWatch* Clone() const override { return new AWatchDatabaseSetting(GetKind()); }
  nexa::sWORD GetIconID() const override { return 877; }
  void GetNameText(VString& out, sWORD capacity, AWatchContext&, uint8_t) override {
    const sLONG item = GetKind() == kWatchInTransaction   ? 4
                       : GetKind() == kWatchDefaultTable  ? 6
                       : GetKind() == kWatchAutoAller     ? 7
                       : GetKind() == kWatchAutoRetour    ? 8
                       : GetKind() == kWatchSearchDestination ? 9
                       : GetKind() == kWatchTriggerLevel  ? 10
                                                          : 12;
    out = WatchListText(kDatabaseLabels, item);
    CutToCapacity(out, capacity);
  }
  void GetValueText(VString& out, sWORD capacity, AWatchContext& ctx, uint8_t) override {
    VDBBaseContext* base = DatabaseBaseContext(ctx);
    out.Clear();
    auto yesNo = [&](bool yes) { out = WatchListText(kDatabaseBooleans, yes ? 7 : 8); };
    switch (GetKind()) {
      case kWatchInTransaction:
        yesNo(base && base->IsInTransaction());
        break;
      case kWatchAutoAller:
        yesNo(base && base->IsAutomaticManyToOne());
        break;
      case kWatchAutoRetour:
        yesNo(base && base->IsAutomaticOneToMany());
        break;
      case kWatchDefaultTable: {
        VDBLanguageContext* context = ctx.GetLanguageContext();
        const sLONG table = context ? context->GetDefaultTable() : 0;
        if (table > 0) DatabaseTableReference(table, out);
        break;
      }
      case kWatchSearchDestination:
        // Queries of this runtime always go to the current selection.
        if (base) out = WatchListText(kDatabaseWords, 25);
        break;
      case kWatchTriggerLevel:
        out.AppendLong(base ? base->GetTriggerDepth() : 0);
        break;
      default:
        out.AppendLong(0);
        break;
    }
    CutToCapacity(out, capacity);
  }
};

}  // namespace

AWatch* NewDatabaseInformationWatch(sLONG kind) {
  switch (kind) {
    case kWatchInTransaction:
    case kWatchDefaultTable:
    case kWatchAutoAller:
    case kWatchAutoRetour:
    case kWatchTriggerLevel:
    case kWatchSearchDestination:
    case kWatchSearchLimit:
      return new AWatchDatabaseSetting(kind);
    default:
      return nullptr;
  }
}

// --- tables ------------------------------------------------------------------------------------

bool AWatchFile::IsSameWatch(AWatch& other, AWatchContext&) {
  return other.GetKind() == GetKind() && static_cast<AWatchFile&>(other).fTable == fTable;
}

void AWatchFile::GetNameText(VString& out, sWORD capacity, AWatchContext&, uint8_t options) {
  out.Clear();
  if (!DatabaseTableValid(fTable)) return;
  DatabaseTableReference(fTable, out);
  if (options & kWatchShowNumbers) {
    out.AppendString(WatchListText(kDatabaseWords, 10));
    out.AppendUniChar(u'[');
    out.AppendLong(fTable);
    out.AppendUniChar(u']');
  }
  CutToCapacity(out, capacity);
}

void AWatchFile::GetValueText(VString& out, sWORD capacity, AWatchContext& ctx, uint8_t) {
  out.Clear();
  if (!DatabaseTableValid(fTable)) return;
  VDBBaseContext* base = DatabaseBaseContext(ctx);
  VDBTableContext* table = base ? base->GetTableContextByNumber(fTable, false) : nullptr;
  out.AppendLong(table ? table->GetSelectionCount() : 0);
  out.AppendString(WatchListText(kDatabaseWords, 6));
  CutToCapacity(out, capacity);
}

sLONG AWatchFile::MakeRowToken(AWatchContext&) { return MakeTableToken(fTable); }

void AWatchFile::DescribeRow(WatchRowDescription& row, AWatchContext&) {
  row.label = row.value = nullptr;
  row.flags |= 0x20;
}

void AWatchFile::Expand(AWatchContext& ctx, sLONG row) {
  VDBQzTableProxy* proxy = GetTableProxy(fTable);
  if (!proxy) return;
  std::vector<sLONG> fields;
  if (ctx.GetOptions() & kWatchSortFields) {
    std::map<std::u16string, sLONG> byName;
    for (sLONG f = 1; f <= CountFields(proxy); ++f) {
      if (!FieldExists(proxy, f)) continue;
      VString name;
      GetFieldName(proxy, f, name);
      byName.emplace(name.ToU16(), f);
    }
    for (const auto& entry : byName) fields.push_back(entry.second);
  } else {
    for (sLONG f = 1; f <= CountFields(proxy); ++f)
      if (FieldExists(proxy, f)) fields.push_back(f);
  }
  sLONG after = -1;
  ctx.SuspendRedraw(false);
  for (sLONG f : fields) {
    AWatchField field(fTable, f);
    const sLONG added = ctx.AddWatchRow(row, after, field);
    if (added >= 0) after = added;
  }
  ctx.SuspendRedraw(true);
}

void AWatchFile::Collapse(AWatchContext& ctx, sLONG row) { ctx.RemoveChildren(row); }

nexa::VError AWatchFile::ReadFromStream(nexa::VStream& stream, sLONG) {
  sWORD table = 0;
  const nexa::VError error = stream.GetWord(table);
  fTable = table;
  return error;
}

nexa::VError AWatchFile::WriteToStream(nexa::VStream& stream) const { return stream.PutWord(sWORD(fTable)); }

void AWatchFields::FillChildrenOnExpand(AWatchContext& ctx, sLONG row) {
  std::vector<sLONG> tables;
  if (ctx.GetOptions() & kWatchSortFields) {
    std::map<std::u16string, sLONG> byName;
    for (sLONG t = GetFirstTableNumber(); t > 0; t = GetNextTableNumberInCurrent(t)) {
      VString name;
      GetTableName(GetTableProxy(t), name);
      byName.emplace(name.ToU16(), t);
    }
    for (const auto& entry : byName) tables.push_back(entry.second);
  } else {
    for (sLONG t = GetFirstTableNumber(); t > 0; t = GetNextTableNumberInCurrent(t)) tables.push_back(t);
  }
  sLONG after = -1;
  ctx.SuspendRedraw(false);
  for (sLONG t : tables) {
    AWatchFile file(t);
    const sLONG added = ctx.AddWatchRow(row, after, file);
    if (added >= 0) after = added;
  }
  ctx.SuspendRedraw(true);
}

// --- fields ------------------------------------------------------------------------------------

bool AWatchField::IsSameWatch(AWatch& other, AWatchContext&) {
  if (other.GetKind() != GetKind()) return false;
  auto& field = static_cast<AWatchField&>(other);
  return field.fTable == fTable && field.fField == fField;
}

bool AWatchField::CanEditValue(AWatchContext&) {
  VDBQzTableProxy* proxy = GetTableProxy(fTable);
  if (!proxy || !FieldExists(proxy, fField)) return true;
  sWORD length = 0;
  const auto type = sLONG(GetFieldValueType(proxy, fField, &length, 0));
  return type != VT_PICTURE_OLD && type != 7 && type != VT_BLOB && type != VT_PICTURE;
}

void AWatchField::GetNameText(VString& out, sWORD capacity, AWatchContext&, uint8_t options) {
  out.Clear();
  VDBQzTableProxy* proxy = GetTableProxy(fTable);
  if (!proxy) return;
  DatabaseTableReference(fTable, out);
  VString name;
  GetFieldName(proxy, fField, name);
  out.AppendString(name);
  if (options & kWatchShowNumbers) {
    out.AppendString(WatchListText(kDatabaseWords, 10));
    out.AppendUniChar(u'[');
    out.AppendLong(fTable);
    out.AppendCString("]");
    out.AppendLong(fField);
  }
  if (options & kWatchShowTypes) {
    sWORD length = 0;
    VString type;
    ValueTypeName(uint8_t(GetFieldValueType(proxy, fField, &length, 0)), length, type);
    out.AppendString(WatchListText(kDatabaseWords, 10));
    out.AppendString(type);
  }
  CutToCapacity(out, capacity);
}

void AWatchField::GetValueText(VString& out, sWORD capacity, AWatchContext& ctx, uint8_t options) {
  out.Clear();
  IFieldAccess* access = GetFieldAccess();
  AStackFrame* level = ctx.GetCallLevel();
  if (!access || !level || !level->state || !level->state->block) return;
  FieldDesignation designation;
  designation.table = sWORD(fTable);
  designation.field = sWORD(fField);
  ValueCell cell;
  cell.type = VT_UNDEFINED;
  cell.marker = 0;
  access->ReadField(level->state->block, designation, 0, false, &cell);
  sLONG flags = 0;
  if (options & kWatchValueRequest) flags |= kDisplayQuoted;
  if (options & kWatchShowHexa) flags |= kDisplayHexadecimal;
  ValueCellToDisplayText(&cell, -1, out, flags, ctx.GetLanguageContext());
  ClearValueCell(&cell);
  CutToCapacity(out, capacity);
}

bool AWatchField::SetValue(const VString& text, AWatchContext& ctx) {
  IFieldAccess* access = GetFieldAccess();
  AStackFrame* level = ctx.GetCallLevel();
  if (fField == 0 || !access || !level || !level->state || !level->state->block) return false;
  FieldDesignation designation;
  designation.table = sWORD(fTable);
  designation.field = sWORD(fField);
  ValueCell cell;
  StringToTextCell(text, &cell);
  cell.marker = 0;
  // The access converts the text to the field's kind.
  access->WriteField(level->state->block, designation, 0, false, &cell);
  return true;
}

sLONG AWatchField::MakeRowToken(AWatchContext&) { return MakeFieldToken(fTable, fField); }

nexa::VError AWatchField::ReadFromStream(nexa::VStream& stream, sLONG) {
  sWORD table = 0, field = 0, count = 0;
  nexa::VError error = stream.GetWord(table);
  if (error || table == 0) return error;
  if ((error = stream.GetWord(field)) || (error = stream.GetWord(count))) return error;
  if (count < 0 || count > 5) return nexa::MakeVError(nexa::kCOMPONENT_NEXA, 1);
  for (sWORD i = 0; i < count && !error; ++i) {
    sWORD level = 0;
    error = stream.GetWord(level);
  }
  fTable = table;
  fField = field;
  return error;
}

nexa::VError AWatchField::WriteToStream(nexa::VStream& stream) const {
  nexa::VError error = stream.PutWord(sWORD(fTable));
  if (!error && fTable != 0) error = stream.PutWord(sWORD(fField));
  if (!error && fTable != 0) error = stream.PutWord(0);
  return error;
}

// --- sets and named selections -----------------------------------------------------------------

AWatch* AWatchSet::Clone() const {
  AWatchSet* copy = GetKind() == kWatchSet ? new AWatchSet(fName) : new AWatchNamedSelection(fName);
  copy->fTableNumber = fTableNumber;
  copy->fRecordCount = fRecordCount;
  return copy;
}

bool AWatchSet::IsSameWatch(AWatch& other, AWatchContext&) {
  return other.GetKind() == GetKind() && static_cast<AWatchSet&>(other).fName.View() == fName.View();
}

void AWatchSet::GetNameText(VString& out, sWORD capacity, AWatchContext&, uint8_t) {
  out = fName;
  CutToCapacity(out, capacity);
}

void AWatchSet::LookUp(AWatchContext& ctx) {
  fTableNumber = fRecordCount = 0;
  fLookedUp = true;
  VDBLanguageContext* context = ctx.GetLanguageContext();
  if (!context) return;
  // On a client a name kept in the session is read on the server, the others here.
  if (GetKind() == kWatchSet) {
    if (nexa::VRefPtr<VNamedSet> set = GetNamedSet(context, fName)) {
      fTableNumber = set->GetTableNumber();
      fRecordCount = sLONG(set->CountRecords());
    }
  } else if (nexa::VRefPtr<VNamedSelection> selection = GetNamedSelection(context, fName)) {
    fTableNumber = selection->GetTableNumber();
    fRecordCount = selection->CountRecords();
  }
}

void AWatchSet::GetValueText(VString& out, sWORD capacity, AWatchContext& ctx, uint8_t) {
  // Painted often: on a client a set that is not there would cost a request every time.
  if (!fLookedUp) LookUp(ctx);
  out.Clear();
  out.AppendLong(fRecordCount);
  out.AppendString(WatchListText(kDatabaseWords, 8));
  if (fTableNumber != 0) {
    VString reference;
    DatabaseTableReference(fTableNumber, reference);
    out.AppendString(reference);
  } else {
    out.AppendCString("[]");
  }
  CutToCapacity(out, capacity);
}

bool AWatchSet::Refresh(AWatchContext& ctx, sLONG, sLONG, const WatchRowDescription&) {
  LookUp(ctx);
  return false;
}

nexa::VError AWatchSet::ReadFromStream(nexa::VStream& stream, sLONG) {
  return stream.GetValue(fName);
}

nexa::VError AWatchSet::WriteToStream(nexa::VStream& stream) const { return stream.PutValue(fName); }

sLONG AWatchSets::CountEntries(AWatchContext& ctx) const {
  VDBLanguageContext* context = ctx.GetLanguageContext();
  VDBLanguageRoot* root = context ? context->GetRoot() : nullptr;
  if (!context) return 0;
  if (GetCategoryID() == kCategorySets) {
    VNamedSetList* process = context->GetNamedSetListOfProcess(false);
    VNamedSetList* shared = root ? root->GetNamedSetList(false) : nullptr;
    return (process ? process->GetCount() : 0) + (shared ? shared->GetCount() : 0);
  }
  VNamedSelectionList* process = context->GetNamedSelectionListOfProcess(false);
  VNamedSelectionList* shared = root ? root->GetNamedSelectionList(false) : nullptr;
  return (process ? process->GetCount() : 0) + (shared ? shared->GetCount() : 0);
}

namespace {

// On a client, the server that keeps the session's sets and named selections; null elsewhere.
IQzRemoteEngine* ServerOfWatchedSets(VDBLanguageContext* context) {
  VDBBaseContext* base = context ? context->GetBaseContext() : nullptr;
  return base ? base->GetRemoteEngine() : nullptr;
}

// The names the server lists (a failed request lists none).
std::vector<VString> ServerSetNames(IQzRemoteEngine* server, bool sets) {
  std::vector<VString> names;
  nexa::sWORD status = 0;
  const nexa::VError err = server->Request(
      sets ? kQzRequest_ListSets : kQzRequest_ListNamedSelections, nullptr,
      [&](nexa::VStream* in) {
        in->GetLong();  // the session's change count
        for (VString name; in->GetString(name) == nexa::VE_OK && !name.IsEmpty();) names.push_back(name);
      },
      &status);
  if (err != nexa::VE_OK || status != 0) names.clear();
  return names;
}

}  // namespace

void AWatchSets::FillChildrenOnExpand(AWatchContext& ctx, sLONG row) {
  fTotal = 0;
  VDBLanguageContext* context = ctx.GetLanguageContext();
  VDBLanguageRoot* root = context ? context->GetRoot() : nullptr;
  if (!context) return;
  sLONG after = -1;
  const bool sets = GetCategoryID() == kCategorySets;
  // Each row is named as the user writes the name, with its kind's prefix.
  auto addAll = [&](const std::vector<VString>& names, sLONG kind) {
    fTotal += sLONG(names.size());
    for (const VString& bare : names) {
      VString name;
      if (sets)
        BuildSetName(kind, bare, name);
      else
        BuildSelectionName(kind, bare, name);
      AWatchSet set(name, sets ? kWatchSet : kWatchNamedSelection);
      const sLONG added = ctx.AddWatchRow(row, after, set);
      if (added >= 0) after = added;
    }
  };
  // A client keeps only its "$" ones: the others are its session's on the server.
  IQzRemoteEngine* server = ServerOfWatchedSets(context);
  const sLONG kept = server ? kSetKind_ClientLocal : kSetKind_Process;
  if (sets) {
    if (VNamedSetList* shared = root ? root->GetNamedSetList(false) : nullptr)
      addAll(shared->GetNames(), kSetKind_Interprocess);
    if (server) addAll(ServerSetNames(server, true), kSetKind_Process);
    if (VNamedSetList* process = context->GetNamedSetListOfProcess(false)) addAll(process->GetNames(), kept);
  } else {
    if (VNamedSelectionList* shared = root ? root->GetNamedSelectionList(false) : nullptr)
      addAll(shared->GetNames(), kSetKind_Interprocess);
    if (server) addAll(ServerSetNames(server, false), kSetKind_Process);
    if (VNamedSelectionList* process = context->GetNamedSelectionListOfProcess(false)) addAll(process->GetNames(), kept);
  }
}

bool AWatchSets::Refresh(AWatchContext& ctx, sLONG row, sLONG, const WatchRowDescription& queried) {
  if (!(queried.flags & 0x02)) return false;
  // A client's count would cost the server a request at every refresh: its rows stay.
  if (ServerOfWatchedSets(ctx.GetLanguageContext())) return true;
  if (CountEntries(ctx) != fTotal) {
    ctx.RemoveChildren(row);
    FillChildrenOnExpand(ctx, row);
  }
  return true;
}
