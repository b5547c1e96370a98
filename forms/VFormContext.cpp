#include "forms/VFormContext.h"

#include <algorithm>
#include <cstdlib>
#include <map>
#include <memory>
#include <utility>
#include <vector>

#include "database/TableProxyHelpers.h"
#include "database/VDBQzTableProxy.h"
#include "database/VQzDatabase.h"
#include "design/RuntimeFormDefinition.h"
#include "design/VCurrentForm.h"
#include "design/VMethodPath.h"
#include "forms/FormRunEvents.h"
#include "forms/VFormDurations.h"
#include "forms/VFOLinkManager.h"
#include "forms/records/VFormList.h"
#include "forms/VScriptRef.h"
#include "forms/records/VFormRecords.h"
#include "language/interpreter/calcblock.h"
#include "legacy/compat/LegacyRect.h"
#include "platform/fundus/VJSONValue.h"
#include "platform/fundus/VSystem.h"
#include "resources/CPseudoResManager.h"
#include "resources/QzResourceTypes.h"
#include "resources/VResourceChain.h"

using nexa::sLONG;
using nexa::sWORD;
using nexa::VString;

namespace {

VFormContext::FormObjectFactory gFactory = nullptr;
VFormContext::ObjectEventHandler gEventHandler = nullptr;
VFormContext::ObjectEventTest gEventTest = nullptr;

VFormList* FormListOf(VQzDatabase* database, VDBQzTableProxy* table) {
  if (!database) return nullptr;
  return table ? database->GetTableFormList(table) : database->GetProjectFormList();
}

}  // namespace

// --- the definition of a form ----------------------------------------------------------------------

VFormRecord* LoadFormDefinition(VQzDatabase* database, VDBQzTableProxy* table, sLONG formKey, sLONG* outError) {
  if (outError) *outError = 0;
  if (!database || formKey == 0) return nullptr;
  // The structure's resources, then the resource files of the database.
  std::vector<nexa::uBYTE> data;
  CPseudoResManager* structure = database->GetPseudoResourceManager();
  VResourceChain* files = database->GetResourceChain();
  bool found = (structure && structure->GetResource(kResType_Form, formKey, data)) ||
               (files && files->GetResource(kResType_Form, formKey, data));
  if (!found) {
    if (outError) *outError = kResErr_NotFound;
    return nullptr;
  }
  VFormRecord* definition = BuildRuntimeFormDefinition(database, table, formKey, formKey, data, outError);
  if (definition) {
    std::vector<sLONG> merged{formKey};
    MergeInheritedForm(database, definition, merged);
  }
  return definition;
}

void MergeInheritedForm(VQzDatabase* database, VFormRecord* definition, std::vector<sLONG>& merged) {
  if (!database || !definition || definition->inheritedName.IsEmpty()) return;
  VDBQzTableProxy* table = nullptr;
  if (!database->IsDialogDatabase() && definition->inheritedTable > 0)
    table = database->GetTableProxy(definition->inheritedTable);
  VFormList* list = FormListOf(database, table);
  sLONG entry = list ? list->GetEntryValueByName(definition->inheritedName) : 0;
  if (entry == 0 || std::find(merged.begin(), merged.end(), entry) != merged.end()) return;
  merged.push_back(entry);
  sLONG error = 0;
  std::vector<nexa::uBYTE> data;
  CPseudoResManager* structure = database->GetPseudoResourceManager();
  if (!structure || !structure->GetResource(kResType_Form, entry, data)) return;
  VFormRecord* inherited = BuildRuntimeFormDefinition(database, table, entry, entry, data, &error);
  if (!inherited) return;
  MergeInheritedForm(database, inherited, merged);
  // Page 0's records followed by page 1's, marked with the form they came from.
  VObjectRecord* first = GetPageObjects(inherited, 1);
  VObjectRecord* last = nullptr;
  for (VObjectRecord* r = first; r; r = r->next) {
    if (r->originEntry == 0) {
      r->originTable = table ? table->GetTableNumber() : 0;
      r->originEntry = entry;
    }
    last = r;
  }
  inherited->pages[0] = {};
  if (inherited->pages.size() > 1) inherited->pages[1] = {};
  if (first) {
    VFormRecord::Page& zero = definition->pages[0];
    if (!zero.first) {
      zero = {first, last};
    } else {
      last->next = zero.first;
      zero.first = first;
    }
  }
  DisposeFormDefinition(inherited, true);
}

// --- the context -----------------------------------------------------------------------------------

namespace {
// Contexts are made on the GUI thread only.
nexa::uLONG gContextSerial = 0;
// The forms LoadRunForm made and still alive, each with whether its methods refused the record at
// hand and the forms its page subforms show (run beside it, without a window).
struct RunFormState {
  bool refused = false;
  std::vector<std::unique_ptr<VFormContext>> subforms;
};
std::map<const VFormContext*, RunFormState>& RunForms() {
  static std::map<const VFormContext*, RunFormState> forms;
  return forms;
}
}  // namespace

VFormContext::VFormContext(VQzDatabase* database, VDBLanguageContext* context, VDBQzTableProxy* table, sLONG flags)
    : fDatabase(database), fLanguageContext(context), fTable(table), fFlags(flags), fSerialNumber(++gContextSerial) {}

VFormContext::~VFormContext() {
  if (auto it = RunForms().find(this); it != RunForms().end()) {
    // The subforms go once the entry is gone: their own destruction looks the map up.
    auto subforms = std::move(it->second.subforms);
    RunForms().erase(it);
  }
  DisposeFormDefinition(fDefinition, true);
  if (fStoredProperties) fStoredProperties->Release();
  if (fFormInfo) fFormInfo->Release();
}

void VFormContext::SetFormObjectFactory(FormObjectFactory factory) { gFactory = factory; }
VFormContext::FormObjectFactory VFormContext::GetFormObjectFactory() { return gFactory; }
void VFormContext::SetObjectEventHandler(ObjectEventHandler handler) {
  gEventHandler = handler;
  // A new handler answers for itself until a test comes with it.
  gEventTest = nullptr;
}
void VFormContext::SetObjectEventTest(ObjectEventTest test) { gEventTest = test; }

bool VFormContext::IsObjectEventEnabled(VObjectRecord& record, sLONG event, sLONG* outDelivered) const {
  if (outDelivered) *outDelivered = event;
  if (!gEventHandler) return false;
  return !gEventTest || gEventTest(record, event, outDelivered);
}

VDBQzTableProxy* VFormContext::DefinitionTable() const {
  VDBQzTableProxy* stored = fFormInfo ? fFormInfo->GetTable() : fTable;
  // A list of subrecords uses a form stored among the parent table's: its fields are the subtable's.
  return fTable && stored && fTable->GetParent() == stored ? fTable : stored;
}

bool VFormContext::LoadForm(VFormInfo* info, const VString* name, bool, bool createFormMethod, bool measureOnly) {
  if (!fDefinition && info) {
    info->Retain();
    if (fFormInfo) fFormInfo->Release();
    fFormInfo = info;
    fFormKey = info->GetFormKey();
    fName = name ? *name : info->GetName();
    fLoadError.Clear();
    sLONG error = 0;
    VFormRecord* definition = LoadFormDefinition(fDatabase, DefinitionTable(), fFormKey, &error);
    if (definition && definition->kind == kRecordForm) {
      fDefinition = definition;
      CreatePageObjects(measureOnly);
      if (createFormMethod && info->GetFormMethodID() != 0)
        fFormMethod = std::make_unique<VScriptRef>(fDatabase, info->GetName(), info->GetFormMethodID(),
                                                   nexa::uLONG(definition->eventMask),
                                                   nexa::uLONG(definition->eventMask >> 32));
      // Lists and printed forms lay themselves out by the markers.
      if (IsList() || IsPrinting()) {
        fFormBoundA = sWORD(info->GetFormBoundA());
        fFormBoundB = sWORD(info->GetFormBoundB());
        info->GetGeometryBlock(fGeometry);
      }
    } else {
      DisposeFormDefinition(definition, true);
      fLoadError = VString("The form \"");
      fLoadError.AppendString(fName);
      fLoadError.AppendCString(error == kResErr_NotFound ? "\" has no layout." : "\" cannot be loaded: its layout is damaged (");
      if (error != kResErr_NotFound) {
        fLoadError.AppendLong(error);
        fLoadError.AppendCString(").");
      }
    }
  }
  if (fDefinition) {
    if (fCurrentPage == 0) fCurrentPage = 1;
    fCurrentObjects = GetPageObjects(fDefinition, fCurrentPage);
    ComputeSize();
    FormLoaded(fGeometry);
  }
  // A page without objects is a loaded form all the same.
  return fDefinition != nullptr;
}

void VFormContext::FormLoaded(sWORD geometry[23]) {
  sWORD& header = geometry[kHeaderMarker];
  sWORD& detail = geometry[kDetailMarker];
  sWORD& breakMarker = geometry[kBreakMarker];
  sWORD& footer = geometry[kFooterMarker];
  if (header < 0) header = 0;
  if (detail < header) detail = sWORD(header + 1);
  if (breakMarker < detail) breakMarker = detail;
  if (footer < breakMarker) footer = breakMarker;
}

bool VFormContext::LoadFormFromReference(const VCurrentForm& form, sLONG resolve, sLONG createFormMethod,
                                         sLONG measureOnly) {
  if (!fTable) fTable = form.GetTable();
  VFormList* list = FormListOf(fDatabase, form.GetTable());
  VFormInfo* info = list ? list->NewFormInfoByKey(form.GetFormKey()) : nullptr;
  if (!info) return false;
  bool loaded = LoadForm(info, &form.GetFormName(), resolve != 0, createFormMethod != 0, measureOnly != 0);
  info->Release();
  return loaded;
}

bool VFormContext::LoadFormFromLayout(const std::vector<nexa::uBYTE>& layout) {
  if (!fDefinition) {
    fFormKey = 0;
    sLONG error = 0;
    fDefinition = BuildRuntimeFormDefinition(fDatabase, fTable, 0, 0, layout, &error);
    if (fDefinition) CreatePageObjects(false);
  }
  if (!fDefinition) return false;
  if (fCurrentPage == 0) fCurrentPage = 1;
  fCurrentObjects = GetPageObjects(fDefinition, fCurrentPage);
  ComputeSize();
  FormLoaded(fGeometry);
  return true;
}

bool VFormContext::ReloadForm() {
  if (!fDefinition) return false;
  DisposeFormDefinition(fDefinition, true);
  fCurrentObjects = nullptr;
  fDefinition = LoadFormDefinition(fDatabase, DefinitionTable(), fFormKey);
  if (fDefinition) CreatePageObjects(false);
  if (fDefinition) {
    if (fCurrentPage == 0) fCurrentPage = 1;
    fCurrentObjects = GetPageObjects(fDefinition, fCurrentPage);
    FormLoaded(fGeometry);
  }
  return fDefinition != nullptr;
}

VObjectRecord* VFormContext::SetPage(sLONG page) {
  if (!fDefinition) return nullptr;
  if (page == fCurrentPage) return fCurrentObjects;
  fCurrentPage = page;
  fCurrentObjects = GetPageObjects(fDefinition, page);
  return fCurrentObjects;
}

void VFormContext::SetStoredObjectProperties(nexa::VJSONObject* properties) {
  if (properties) properties->Retain();
  if (fStoredProperties) fStoredProperties->Release();
  fStoredProperties = properties;
}

void VFormContext::ConvertRect(nexa::VRect& outWindowRect, const LegacyRect& formRect) const {
  LegacyRect r = formRect.Normalized();
  outWindowRect.Assign(fOriginX + r.left - fHorizontalScroll, fOriginY + r.top - fVerticalScroll, r.right - r.left,
                       r.bottom - r.top);
}

void VFormContext::InvalidateRect(const nexa::VRect& rect) {
  if (rect.IsEmpty()) return;
  if (fContainer) {
    fContainer->InvalidateRect(rect);
    return;
  }
  if (fInvalid.IsEmpty())
    fInvalid = rect;
  else
    fInvalid.Union(rect);
}

nexa::VRect VFormContext::TakeInvalidRect() {
  nexa::VRect taken = fInvalid;
  fInvalid = nexa::VRect();
  return taken;
}

void VFormContext::CreatePageObjects(bool measureOnly) {
  fMeasureOnly = measureOnly;
  if (!fDefinition) return;
  fLoadingObjects = true;
  for (sLONG page = 0; page < sLONG(fDefinition->pages.size()); ++page) {
    VFormRecord::Page& p = fDefinition->pages[size_t(page)];
    for (VObjectRecord* r = p.first; r; r = r == p.last ? nullptr : r->next) CreateFormObject(*r, page, measureOnly);
  }
  fLoadingObjects = false;
}

nexa::VObject* VFormContext::CreateFormObject(VObjectRecord& record, sLONG page, bool measureOnly) {
  if (record.object) return record.object;
  record.object = gFactory ? gFactory(*this, record, page, measureOnly) : nullptr;
  return record.object;
}

VObjectRecord* VFormContext::FindObjectRecordByName(const VString& name) const {
  VFormObjectIterator it(this, &name);
  return it.GetCurrent();
}

VString VFormContext::MakeUniqueObjectName(const VString& base) const {
  if (base.IsEmpty()) return VString();
  sLONG stem = base.GetLength();
  while (stem > 0 && base[stem - 1] >= '0' && base[stem - 1] <= '9') --stem;
  // A run of digits too long for a number starts again from its value capped.
  nexa::sLONG8 number = 0;
  for (sLONG i = stem; i < base.GetLength(); ++i) number = std::min<nexa::sLONG8>(number * 10 + (base[i] - '0'), 1LL << 40);
  VString prefix = base.GetSubString(1, stem);
  auto taken = [this](const VString& name) {
    for (VFormObjectIterator it(this); VObjectRecord* r = it.GetCurrent(); it.Next())
      if (r->name.EqualToString(name)) return true;
    return false;
  };
  VString name;
  do {
    name = prefix;
    name.AppendLong8(++number);
  } while (taken(name));
  return name;
}

void VFormContext::InsertObjectRecord(VObjectRecord* record, sLONG page, VObjectRecord* position, bool atFront) {
  if (!fDefinition || !record || page < 0 || page > fDefinition->GetLastPageIndex()) return;
  VFormRecord::Page& p = fDefinition->pages[size_t(page)];
  // A position outside the page would tie two pages' chains together: the record goes last.
  VObjectRecord* after = nullptr;
  for (VObjectRecord* r = position ? p.first : nullptr; r; r = r == p.last ? nullptr : r->next)
    if (r == position) after = r;
  if (!after && !atFront) after = p.last;
  if (after) {
    record->next = after->next;
    after->next = record;
    if (after == p.last) p.last = record;
  } else {
    record->next = p.first;
    p.first = record;
    if (!p.last) p.last = record;
  }
  // Page 0's new end, or a new head of either page, changes the current object list.
  fCurrentObjects = GetPageObjects(fDefinition, fCurrentPage);
}

VObjectRecord* VFormContext::GetNextRecord(const VObjectRecord* record, bool wrap) const {
  if (!fCurrentObjects) return nullptr;
  if (!record) return fCurrentObjects;
  if (record->next) return record->next;
  return wrap && record != fCurrentObjects ? fCurrentObjects : nullptr;
}

VObjectRecord* VFormContext::GetPreviousRecord(const VObjectRecord* record, bool wrap) const {
  VObjectRecord* last = nullptr;
  for (VObjectRecord* r = fCurrentObjects; r; r = r->next) {
    if (r->next == record && record) return r;
    last = r;
  }
  return wrap ? last : nullptr;
}

sWORD VFormContext::BroadcastEvent(sLONG event) {
  sLONG delivered = event;
  if (fClosing || !IsFormEventEnabled(fDefinition, event, &delivered)) return 0;
  sWORD result = 0;
  // Every page's objects hear it, whether or not the current page shows any (a first page with
  // none would leave the later pages' objects without their load); a form without objects still
  // has its method, which hears of its opening and closing as any form.
  for (VFormObjectIterator it(this); it.GetCurrent() && result == 0; it.Next())
    if (gEventHandler) result = gEventHandler(*this, *it.GetCurrent(), event, nullptr);
  if (result == 0) result = CallFormMethod(delivered);
  return result;
}

sWORD VFormContext::CallObjectMethod(VObjectRecord& record, sLONG event, sLONG* outResult) {
  if (outResult) *outResult = 0;
  if (!gEventHandler || fClosing) return 0;
  return gEventHandler(*this, record, event, outResult);
}

sWORD VFormContext::CallFormMethod(sLONG event) {
  if (!fFormMethod || fClosing || !fDatabase) return 0;
  return fDatabase->RunFormMethodCode(fLanguageContext, this, nullptr, fTable, fFormMethod->GetMethodID(), event,
                                      nullptr, GetMethodPath(nexa::VString()));
}

nexa::VString VFormContext::GetMethodPath(const nexa::VString& objectName) const {
  VMethodPath path;
  if (fTable) {
    nexa::VString table;
    GetTableName(fTable, table);
    path.SetTableFormObject(table, fName, objectName);
  } else {
    path.SetProjectFormObject(fName, objectName);
  }
  nexa::VString text;
  path.ToText(text);
  return text;
}

bool TestEventMaskBit(nexa::uLONG8 mask, sLONG code) { return code >= 0 && code < 64 && (mask >> code & 1) != 0; }

bool IsFormEventEnabled(const VFormRecord* definition, sLONG code, sLONG* outDelivered) {
  if (outDelivered) *outDelivered = code;
  if (code == 0 || code == 2 || code < 0) return true;
  if (!definition || definition->kind != kRecordForm) return false;
  if (TestEventMaskBit(definition->eventMask, code)) return true;
  if (code != 13) return false;
  if (outDelivered) *outDelivered = 4;
  return TestEventMaskBit(definition->eventMask, 4);
}

bool IsFormEventWanted(const VFormRecord* definition, sLONG code) {
  if (code == 0 || code == 2) return true;
  if (!definition) return false;
  if (definition->kind != kRecordForm) return true;
  if (TestEventMaskBit(definition->eventMask, code)) return true;
  return code == 13 && TestEventMaskBit(definition->eventMask, 4);
}

// --- timer -----------------------------------------------------------------------------------------

namespace {
constexpr sLONG kTimerEvent = 27;
}

void VFormContext::SetTimerPeriod(sLONG period) {
  fTimerPeriod = period;
  fLastTimerTick = nexa::VSystem::GetCurrentTicks();
}

bool VFormContext::IsTimerDue(nexa::uLONG now) const {
  if (fTimerPeriod == 0 || !fFormMethod || !fDefinition || !TestEventMaskBit(fDefinition->eventMask, kTimerEvent))
    return false;
  if (fTimerPeriod == -1) return true;
  // Ticks wrap at 32 bits: the distance is taken modulo.
  return fTimerPeriod > 0 && nexa::uLONG(now - fLastTimerTick) > nexa::uLONG(fTimerPeriod);
}

bool VFormContext::CheckTimer() {
  nexa::uLONG now = nexa::VSystem::GetCurrentTicks();
  if (!IsTimerDue(now)) return false;
  fLastTimerTick = now;
  return true;
}

void VFormContext::ComputeSize() {
  sLONG right = 0, bottom = 0;
  for (VFormObjectIterator it(this); VObjectRecord* r = it.GetCurrent(); it.Next()) {
    right = std::max<sLONG>(right, r->bounds.right);
    bottom = std::max<sLONG>(bottom, r->bounds.bottom);
  }
  const VFormRecord& d = *fDefinition;
  sLONG width = 0, height = 0;
  if (d.sizeAnchorName.IsEmpty()) {
    width = FormSizeFromProperty(d.widthProperty, right);
    height = FormSizeFromProperty(d.heightProperty, bottom);
  } else if (VObjectRecord* anchor = FindObjectRecordByName(d.sizeAnchorName)) {
    width = anchor->bounds.right + std::abs(d.widthProperty);
    height = anchor->bounds.bottom + std::abs(d.heightProperty);
  } else {
    width = right + 5;
    height = bottom + 5;
  }
  // A direction the user may resize stays within its limits.
  if (d.resizable && !d.fixedWidth) width = std::min<sLONG>(std::max<sLONG>(width, d.minWidth), d.maxWidth);
  if (d.resizable && !d.fixedHeight) height = std::min<sLONG>(std::max<sLONG>(height, d.minHeight), d.maxHeight);
  fWidth = sWORD(std::clamp<sLONG>(width, -32768, 32767));
  fHeight = sWORD(std::clamp<sLONG>(height, -32768, 32767));
}

bool VFormContext::IsResizable() const { return fDefinition && fDefinition->resizable != 0; }

bool VFormContext::AllowsResize(bool horizontal) const {
  switch (horizontal ? fHorizontalScrollMode : fVerticalScrollMode) {
    case 0:
    case 3:
    case 1: return IsResizable();
    default: return false;
  }
}

void VFormContext::GetSize(sWORD* outWidth, sWORD* outHeight) const {
  if (outWidth) *outWidth = fWidth;
  if (outHeight) *outHeight = fHeight;
}

void VFormContext::SetSize(sWORD width, sWORD height) {
  fWidth = width;
  fHeight = height;
}

VFormContext* GetBlockFormContext(const calcblock* block) {
  return block ? static_cast<VFormContext*>(block->GetFormContext()) : nullptr;
}

// --- iteration -------------------------------------------------------------------------------------

VFormObjectIterator::VFormObjectIterator(const VFormContext* context, const VString* nameFilter)
    : fDefinition(context ? context->GetFormDefinition() : nullptr), fFiltered(nameFilter != nullptr) {
  if (nameFilter) fFilter = *nameFilter;
  Next();
}

bool VFormObjectIterator::Matches() const { return !fFiltered || fCurrent->name.EqualToString_Like(fFilter, false); }

void VFormObjectIterator::Next() {
  do {
    if (fCurrent) fCurrent = fCurrent->next;
    while (fCurrent == fPageEnd && fDefinition) {
      if (fPage >= fDefinition->GetLastPageIndex()) break;
      ++fPage;
      VFormRecord::Page& page = fDefinition->pages[size_t(fPage)];
      fCurrent = page.first;
      fPageEnd = page.last ? page.last->next : nullptr;
      if (fCurrent != fPageEnd) break;
    }
    if (fCurrent == fPageEnd) fCurrent = nullptr;
  } while (fCurrent && !Matches());
}

VFormInfo* FindSubformFormInfo(VQzDatabase* database, sLONG table, const VString& name, const VFormContext* container,
                               sLONG* outError) {
  sLONG error = 0;
  VDBQzTableProxy* proxy = nullptr;
  if (table != 0) {
    proxy = database && table > 0 ? database->GetTableProxy(table) : nullptr;
    if (!proxy) error = kSubformErrorBadTable;
  }
  VFormInfo* info = nullptr;
  if (error == 0 && database) {
    VFormList* list = proxy ? database->GetTableFormList(proxy) : database->GetProjectFormList();
    info = list ? list->NewFormInfoByName(name) : nullptr;
    if (!info && proxy && database->GetProjectFormList()) info = database->GetProjectFormList()->NewFormInfoByName(name);
  }
  if (error == 0 && !info) error = kSubformErrorNoForm;
  for (const VFormContext* c = container; info && c; c = c->GetContainerContext()) {
    const VFormInfo* shown = c->GetFormInfo();
    if (shown && shown->GetTable() == info->GetTable() && shown->GetFormKey() == info->GetFormKey()) {
      info->Release();
      info = nullptr;
      error = kSubformErrorRecursiveForm;
    }
  }
  if (outError) *outError = error;
  return info;
}

// --- a form run per record ------------------------------------------------------------------------

namespace {

// The page subforms of the form, loaded inside it, and theirs in turn; a form already around one
// (a form inside itself) stops there.
void LoadRunSubforms(VFormContext& form, std::vector<std::unique_ptr<VFormContext>>& out, int depth) {
  VQzDatabase* database = form.GetDatabase();
  if (!database || depth > 8) return;
  for (VObjectRecord* record = form.GetCurrentObjects(); record; record = record->next) {
    auto* subform = dynamic_cast<VSubformRecord*>(record);
    // A page subform names its table by the negated number (0: a project form).
    const bool named = subform && subform->IsPageSubform() && subform->tableReference <= 0 &&
                       !subform->detailFormName.IsEmpty();
    VFormInfo* info =
        named ? FindSubformFormInfo(database, -subform->tableReference, subform->detailFormName, &form, nullptr) : nullptr;
    if (!info) continue;
    auto inner = std::make_unique<VFormContext>(database, form.GetLanguageContext(), info->GetTable(), 0);
    inner->SetContainerContext(&form);
    const bool loaded = inner->LoadForm(info, nullptr, true, true, false);
    info->Release();
    if (!loaded) continue;
    LoadRunSubforms(*inner, out, depth + 1);
    out.push_back(std::move(inner));
  }
}

}  // namespace

std::unique_ptr<VFormContext> LoadRunForm(VQzDatabase* database, VDBLanguageContext* context, VDBQzTableProxy* table,
                                          const nexa::VString& name) {
  VFormList* list = database && table ? database->GetTableFormList(table) : nullptr;
  VFormInfo* info = list && !name.IsEmpty() ? list->NewFormInfoByName(name) : nullptr;
  if (!info) return nullptr;
  auto form = std::make_unique<VFormContext>(database, context, table, 0);
  const bool loaded = form->LoadForm(info, &name, true, true, false);
  info->Release();
  if (!loaded) return nullptr;
  RunFormState& state = RunForms()[form.get()];
  LoadRunSubforms(*form, state.subforms, 1);
  return form;
}

VFormContext* FindRunForm(VFormContext* form) {
  for (; form; form = form->GetContainerContext())
    if (RunForms().count(form)) return form;
  return nullptr;
}

void RefuseRunFormRecord(VFormContext& form) {
  if (auto it = RunForms().find(&form); it != RunForms().end()) it->second.refused = true;
}

bool TakeRunFormRefusal(VFormContext& form) {
  auto it = RunForms().find(&form);
  return it != RunForms().end() && std::exchange(it->second.refused, false);
}

namespace {

sWORD RunFormObjectsEvent(VFormContext& form, sLONG event) {
  sWORD result = 0;
  for (VObjectRecord* record = form.GetCurrentObjects(); record && result == 0; record = record->next) {
    sLONG delivered = event;
    if (form.IsObjectEventEnabled(*record, event, &delivered)) result = form.CallObjectMethod(*record, delivered);
  }
  return result;
}

}  // namespace

sWORD RunFormPrintEvent(VFormContext& form, sLONG event) {
  sWORD result = RunFormObjectsEvent(form, event);
  // The forms of its page subforms (innermost first, as they were loaded), before its own method.
  if (auto it = RunForms().find(&form); it != RunForms().end()) {
    for (size_t i = 0; result == 0 && i < it->second.subforms.size(); ++i) {
      VFormContext& inner = *it->second.subforms[i];
      result = RunFormObjectsEvent(inner, event);
      if (result == 0 && IsFormEventWanted(inner.GetFormDefinition(), event)) result = inner.CallFormMethod(event);
    }
  }
  if (result == 0 && IsFormEventWanted(form.GetFormDefinition(), event)) result = form.CallFormMethod(event);
  return result;
}
