#include "design/formwizard/AFormSample.h"

#include <algorithm>
#include <cmath>

#include "database/QzValueTypes.h"
#include "database/StructureProperties.h"
#include "database/VQzDatabase.h"
#include "database/VDBQzTableProxy.h"
#include "design/LayoutObject.h"
#include "design/VLayoutDocument.h"
#include "design/formwizard/AFGSampleManager.h"
#include "design/formwizard/AFieldGroup.h"
#include "design/formwizard/LayoutChains.h"
#include "design/formwizard/WizardResources.h"
#include "platform/pictor/VFont.h"
#include "platform/pictor/VFontMetrics.h"
#include "platform/storex/CDBQzField.h"
#include "platform/winsys/WindowServer.h"
#include "platform/storex/CDBQzTable.h"
#include "platform/vuzorere/MacMemory.h"
#include "platform/vuzorere/printing/PrintingManager.h"

using namespace nexa;

namespace {

constexpr OsType kFSStyleSetType = MakeOsType('S', 't', 'y', 'S');
constexpr size_t kFSPrintRecordAt = 12;
// Where the descriptor of a form (big-endian) keeps its print record, the page screen's header
// value (the form's menu bar, 32 bits) and the list options the samples set.
constexpr size_t kFSDescriptorPrintRecord = 92, kFSDescriptorHeaderValue = 40;
constexpr size_t kFSListOptionA = 215, kFSListOptionB = 216, kFSListOptionC = 217, kFSPrintOption = 218;

bool FSIsSpace(char16_t c) { return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n' || c == 0xA0; }

void FSSetDescriptorBytes(std::vector<uBYTE>& descriptor, std::initializer_list<std::pair<size_t, uBYTE>> bytes) {
  for (const auto& [at, value] : bytes) {
    if (descriptor.size() <= at) descriptor.resize(at + 1, 0);
    descriptor[at] = value;
  }
}

void FSPutPrintRecord(std::vector<uBYTE>& descriptor, const std::vector<uBYTE>& record) {
  if (descriptor.size() < kFSDescriptorPrintRecord + kSamplePrintRecordSize)
    descriptor.resize(kFSDescriptorPrintRecord + kSamplePrintRecordSize, 0);
  std::copy_n(record.begin(), std::min(record.size(), kSamplePrintRecordSize), descriptor.begin() + long(kFSDescriptorPrintRecord));
}

// The printer's defaults, or the bytes given made consistent, inside a print session; empty when
// no record can be made.
std::vector<uBYTE> FSPrintRecord(const std::vector<uBYTE>* from) {
  vuzorere::Handle h = vuzorere::PrNewRecordFrom(from && from->size() >= kSamplePrintRecordSize ? from->data() : nullptr);
  if (!h) return {};
  std::vector<uBYTE> record(kSamplePrintRecordSize, 0);
  vuzorere::PrOpen();
  if (from)
    vuzorere::PrValidate(h);
  else
    vuzorere::PrintDefault(h);
  vuzorere::PrClose();
  vuzorere::PrCopyRecord(h, record.data());
  vuzorere::DisposeHandle(h);
  return record;
}

}  // namespace

AFormSample::AFormSample(VLayoutDocument* document) : fDocument(document) {}

AFormSample::~AFormSample() = default;

AButtonFamily* AFormSample::GetButtonFamily(const std::vector<uBYTE>** outLayout) const {
  if (outLayout) *outLayout = nullptr;
  return nullptr;
}

AButtonFamily* AFormSample::SetButtonFamily(sWORD) { return nullptr; }

sWORD AFormSample::GetWord(size_t word) const { return GetRecordWord(fRecord, word * 2); }

void AFormSample::SetWord(size_t word, sWORD value) { SetRecordWord(fRecord, word * 2, value); }

sWORD AFormSample::GetExtraValue() const { return (GetFlags() & kSampleExtraValid) ? GetWord(5) : 0; }

void AFormSample::SetRecord(std::vector<uBYTE> record, bool builtIn) {
  fRecord = std::move(record);
  fBuiltIn = builtIn;
}

void AFormSample::SetSampleName(const VString& name) { fSampleName = CutToStoredName(name); }

void AFormSample::SetFormName(const VString& name) {
  std::u16string_view v = name.View();
  while (!v.empty() && FSIsSpace(v.front())) v.remove_prefix(1);
  while (!v.empty() && FSIsSpace(v.back())) v.remove_suffix(1);
  fFormName = VString(v);
}

void AFormSample::SetTable(VDBQzTableProxy* table) {
  fTable = table;
  fMainTable = table;
}

void AFormSample::SetMarkers(sWORD header, sWORD detail, sWORD breakMarker, sWORD footer) {
  fMarkers[0] = header;
  fMarkers[1] = detail;
  fMarkers[2] = breakMarker;
  fMarkers[3] = footer;
}

void AFormSample::EnsurePage(sLONG page) {
  if (!fDocument || page != fPageCount + 1) return;
  fDocument->AddPage();
  ++fPageCount;
}

void AFormSample::InsertChain(LayoutObject* chain) {
  if (!fDocument) return;
  std::vector<LayoutObject*> objects;
  for (LayoutObject* o = FirstInChain(chain); o; o = o->GetNext()) objects.push_back(o);
  for (LayoutObject* o : objects) fDocument->AppendObject(o);
}

void AFormSample::ClearForm() {
  if (!fDocument) return;
  // The history first: what it still holds of the objects goes with it.
  fDocument->ForgetUndo();
  fDocument->DeleteAllObjects();
  fDocument->AddPage();
  fPageCount = 0;
}

sLONG AFormSample::GetGroupCount() const { return fGroups ? fGroups->Count() : 0; }

sLONG AFormSample::GetFieldCount(sLONG group) const {
  const AFieldGroup* g = fGroups ? fGroups->GetGroup(group) : nullptr;
  return g ? g->Count() : 0;
}

void AFormSample::GetGroupInfo(sLONG group, sLONG& outCount, VString& outName, sLONG nameSize, bool& outUnnamed) const {
  const AFieldGroup* g = fGroups ? fGroups->GetGroup(group) : nullptr;
  outCount = g ? g->Count() : 0;
  outName = g ? g->GetName() : VString();
  if (nameSize >= 1 && outName.GetLength() > nameSize - 1) outName = VString(outName.View().substr(0, size_t(nameSize - 1)));
  outUnnamed = outName.IsEmpty();
}

bool AFormSample::IsRelated(sWORD table) const { return table != 0 && (!fMainTable || table != fMainTable->GetTableNumber()); }

VDBQzTableProxy* AFormSample::GetFieldTable(sWORD table) const {
  if (table == 0) return fMainTable;
  VQzDatabase* host = GetWizardHostDatabase();
  return host ? host->GetTableProxy(table) : nullptr;
}

sWORD AFormSample::GetFieldRef(sLONG group, sLONG position, sWORD& outField, bool& outRelated, bool& outEnterable) const {
  sLONG field = 0;
  const AFieldDesc d = fGroups ? fGroups->GetAt(group, position, &field) : AFieldDesc{};
  outField = sWORD(field);
  const VDBQzTableProxy* table = GetFieldTable(d.table);
  outRelated = IsRelated(d.table);
  outEnterable = !outRelated || (GetFlags() & kSampleRelatedEnterable) != 0;
  if (outEnterable && table && !IsFieldModifiable(table, field)) outEnterable = false;
  return d.table;
}

bool AFormSample::NextNonEmptyGroup(sLONG& index) const {
  index = index < 0 ? 0 : index + 1;
  while (index < GetGroupCount() && GetFieldCount(index) == 0) ++index;
  return index < GetGroupCount();
}

VString AFormSample::GetTitle() const {
  VRefPtr<CDBQzTable> table = fTable ? fTable->RetainEngineTable() : VRefPtr<CDBQzTable>();
  return table ? table->GetName() : VString();
}

sLONG AFormSample::GetLabelColumnWidth(sLONG group) {
  AStyleSet* set = GetStyleSet();
  GReal widest = 0;
  for (sLONG i = 0; i < GetFieldCount(group); ++i) {
    sWORD field = 0;
    bool related = false, enterable = false;
    const sWORD table = GetFieldRef(group, i, field, related, enterable);
    const VDBQzTableProxy* proxy = GetFieldTable(table);
    const CDBQzField* engine = proxy ? proxy->GetField(field) : nullptr;
    if (!engine) continue;
    sWORD label = 0;
    GetFieldStyles(table, field, label);
    VFont* font = set ? set->RetainFontOf(label) : VFont::RetainStdFont(2);
    if (!font) continue;
    const VString name = engine->GetName();
    GReal width = 0;
    {
      VFontMetrics metrics(font);
      width = metrics.GetTextWidth(name);
      if (GetFlags() & kSampleTitleReference) {
        const sLONG length = name.GetLength();
        const sLONG letters = length + 5 >= 32 ? 31 - length : length < 5 ? 10 - length : 5;
        width += letters * metrics.GetTextWidth(VString("w"));
      }
    }
    font->Release();
    widest = std::max(widest, width);
  }
  return sLONG(std::ceil(widest));
}

AStyleSet* AFormSample::GetStyleSet() {
  if (!fStyleSet) fStyleSet.reset(LoadStyleSet(GetWord(2)));
  return fStyleSet.get();
}

bool AFormSample::ReplaceStyleSet(sWORD id) {
  std::unique_ptr<AStyleSet> set(LoadStyleSet(id));
  if (!set) return false;
  if (fStyleSet) set->SetDefaultDataStyle(fStyleSet->GetDefaultDataStyle());
  fStyleSet = std::move(set);
  SetWord(2, id);
  fStyleSetChanged = true;
  return true;
}

// --- styles of fields ---------------------------------------------------------------------------------

sWORD AFormSample::GetFieldStyles(sWORD table, sWORD field, sWORD& outLabel) {
  const StyleChoice* choice = FieldStyleChoice();
  AStyleSet* set = GetStyleSet();
  const sWORD data = choice ? ChooseFieldStyle(table, field, *choice) : set ? set->GetDefaultDataStyle() : 1;
  outLabel = sWORD(data + 1);
  return data;
}

sWORD AFormSample::ChooseFieldStyle(sWORD table, sWORD field, const StyleChoice& styles) {
  AStyleSet* set = GetStyleSet();
  const VDBQzTableProxy* proxy = GetFieldTable(table);
  const bool related = IsRelated(table);
  const VDBQzTableProxy::FieldSlot* slot = proxy ? proxy->GetSlot(field) : nullptr;
  const CDBQzField* engine = slot ? slot->field.Get() : nullptr;
  const bool tests[] = {
      slot && slot->type == kQzType_Boolean,
      engine && engine->IsIndexed() && engine->IsUnique(),
      proxy && IsFieldMandatory(proxy, field),
      (proxy && !IsFieldEnterable(proxy, field)) || (related && !(GetFlags() & kSampleRelatedEnterable)),
      related,
  };
  const sWORD numbers[] = {styles.boolean, styles.unique, styles.mandatory, styles.locked, styles.related};
  for (size_t i = 0; i < std::size(tests); ++i)
    if (tests[i] && numbers[i] != 0 && set && set->Has(numbers[i])) return numbers[i];
  return styles.plain;
}

const AFormSample::StyleChoice* AFormSamplePageScreen::FieldStyleChoice() const {
  static constexpr StyleChoice kChoice{35, 31, 27, 23, 13, 1};
  return &kChoice;
}

const AFormSample::StyleChoice* AFormSampleListScreen::FieldStyleChoice() const {
  static constexpr StyleChoice kChoice{37, 33, 29, 25, 15, 3};
  return &kChoice;
}

const AFormSample::StyleChoice* AFormSamplePagePrint::FieldStyleChoice() const {
  static constexpr StyleChoice kChoice{0, 0, 0, 0, 17, 5};
  return &kChoice;
}

const AFormSample::StyleChoice* AFormSampleListPrint::FieldStyleChoice() const {
  static constexpr StyleChoice kChoice{0, 0, 0, 0, 19, 7};
  return &kChoice;
}

// --- set-up and the form descriptor ------------------------------------------------------------------

void AFormSample::SetUp() {
  if (AStyleSet* set = GetStyleSet(); set && DefaultDataStyle() != 0) set->SetDefaultDataStyle(DefaultDataStyle());
}

void AFormSample::FillFormHeader(std::vector<uBYTE>& descriptor) const { FSPutPrintRecord(descriptor, FSPrintRecord(nullptr)); }

void AFormSamplePrinted::SetUp() {
  AFormSample::SetUp();
  SetUpPrintRecord(fRecord, fBuiltIn || (GetFlags() & kSamplePrintDefaults));
}

bool AFormSamplePrinted::SetPrintRecord(const std::vector<uBYTE>& record) {
  if (record.size() < kSamplePrintRecordSize) return false;
  fPrintRecord.assign(record.begin(), record.begin() + long(kSamplePrintRecordSize));
  if (fRecord.size() < kFSPrintRecordAt + kSamplePrintRecordSize) fRecord.resize(kFSPrintRecordAt + kSamplePrintRecordSize, 0);
  std::copy(fPrintRecord.begin(), fPrintRecord.end(), fRecord.begin() + long(kFSPrintRecordAt));
  return true;
}

void AFormSamplePrinted::FillFormHeader(std::vector<uBYTE>& descriptor) const {
  FSPutPrintRecord(descriptor, fPrintRecord.empty() ? FSPrintRecord(nullptr) : fPrintRecord);
}

AButtonFamily* AFormSampleScreen::GetButtonFamily(const std::vector<uBYTE>** outLayout) const {
  if (outLayout) *outLayout = &fButtonLayout;
  return fFamily.get();
}

AButtonFamily* AFormSampleScreen::SetButtonFamily(sWORD id) {
  std::unique_ptr<AButtonFamily> family(NewButtonFamily(id));
  if (!family) return fFamily.get();
  fFamily = std::move(family);
  SetRecordWord(fButtonLayout, 0, id);
  return fFamily.get();
}

void AFormSampleScreen::StoreButtonLayout() {
  const size_t at = ButtonLayoutOffset();
  std::vector<uBYTE> record(fRecord.begin(), fRecord.begin() + long(std::min(at, fRecord.size())));
  record.resize(at, 0);
  record.insert(record.end(), fButtonLayout.begin(), fButtonLayout.end());
  fRecord = std::move(record);
}

void AFormSampleScreen::SetUp() {
  AFormSample::SetUp();
  const size_t at = ButtonLayoutOffset();
  const std::vector<uBYTE> stored(fRecord.begin() + long(std::min(at, fRecord.size())), fRecord.end());
  fFamily.reset(NewButtonFamily(GetButtonLayoutFamily(stored)));
  if (!fFamily) fFamily.reset(NewButtonFamily(kFallbackButtonFamily));
  fButtonLayout = BuildButtonLayout(GetKind(), stored, fMainTable == nullptr);
}

void AFormSamplePrintRecord::SetUpPrintRecord(const std::vector<uBYTE>& record, bool useDefaults) {
  const std::vector<uBYTE> stored(record.begin() + long(std::min(kFSPrintRecordAt, record.size())), record.end());
  fPrintRecord = FSPrintRecord(useDefaults || stored.size() < kSamplePrintRecordSize ? nullptr : &stored);
}

void AFormSamplePrintRecord::GetPageSize(sLONG& outWidth, sLONG& outHeight) const {
  const sWORD top = GetRecordWord(fPrintRecord, vuzorere::kPrPageRect), left = GetRecordWord(fPrintRecord, vuzorere::kPrPageRect + 2);
  const sWORD bottom = GetRecordWord(fPrintRecord, vuzorere::kPrPageRect + 4), right = GetRecordWord(fPrintRecord, vuzorere::kPrPageRect + 6);
  outWidth = right - left < 10 ? 600 : right - left;
  outHeight = bottom - top < 10 ? 800 : bottom - top;
}

void AFormSampleListScreen::FillFormHeader(std::vector<uBYTE>& descriptor) const {
  AFormSample::FillFormHeader(descriptor);
  FSSetDescriptorBytes(descriptor, {{kFSListOptionA, 1}, {kFSListOptionB, 1}, {kFSListOptionC, 0}});
}

void AFormSamplePageScreen::FillFormHeader(std::vector<uBYTE>& descriptor) const {
  AFormSample::FillFormHeader(descriptor);
  const sLONG value = GetHeaderValue();
  FSSetDescriptorBytes(descriptor, {{kFSDescriptorHeaderValue, uBYTE(value >> 24)}, {kFSDescriptorHeaderValue + 1, uBYTE(value >> 16)},
                                    {kFSDescriptorHeaderValue + 2, uBYTE(value >> 8)}, {kFSDescriptorHeaderValue + 3, uBYTE(value)}});
}

void AFormSampleListPrint::FillFormHeader(std::vector<uBYTE>& descriptor) const {
  AFormSamplePrinted::FillFormHeader(descriptor);
  FSSetDescriptorBytes(descriptor, {{kFSListOptionA, 1}, {kFSListOptionB, 1}, {kFSListOptionC, 0}, {kFSPrintOption, 1}});
}

void AFormSamplePagePrint::FillFormHeader(std::vector<uBYTE>& descriptor) const {
  AFormSamplePrinted::FillFormHeader(descriptor);
  FSSetDescriptorBytes(descriptor, {{kFSPrintOption, 1}});
}

// --- sizes --------------------------------------------------------------------------------------------

void AFormSampleListScreen::GetFormSize(sLONG& outWidth, sLONG& outHeight, bool& outFixed) const {
  const bool stored = (GetFlags() & kSampleStoredSize) != 0;
  outWidth = stored ? GetWord(6) : 0;
  outHeight = stored ? GetWord(7) : 0;
  outFixed = (GetFlags() & kSampleFixedWidth) != 0;
}

void AFormSampleListPrint::GetFormSize(sLONG& outWidth, sLONG& outHeight, bool& outFixed) const {
  sLONG pageHeight = 0;
  GetPageSize(outWidth, pageHeight);
  outHeight = 0;
  outFixed = (GetFlags() & kSampleFixedWidth) != 0;
}

LegacyRect AFormSamplePageScreen::GetFormSize() const {
  sWORD width = GetWord(6), height = GetWord(7);
  if (width > 0 && height > 0) return LegacyRect{0, 0, height, sWORD(std::max<sLONG>(width, kSampleMinimumPageWidth))};
  // The main screen's size, no more than 1024 x 768 (both taken when either is larger); that size
  // itself without a screen.
  width = 1024;
  height = 768;
  std::vector<VRect> screens;
  if (IWindowServer* server = GetWindowServer()) server->GetScreenBounds(screens);
  if (!screens.empty() && screens[0].GetWidth() <= 1024 && screens[0].GetHeight() <= 768) {
    width = sWORD(screens[0].GetWidth());
    height = sWORD(screens[0].GetHeight());
  }
  ReduceToUsableSize(width, height);
  return LegacyRect{0, 0, height, sWORD(std::max<sLONG>(width, kSampleMinimumPageWidth))};
}

LegacyRect AFormSamplePagePrint::GetFormSize() const {
  if (fPrintRecord.empty()) return LegacyRect{0, 0, 1000, 1000};
  sLONG width = 0, height = 0;
  GetPageSize(width, height);
  return LegacyRect{0, 0, sWORD(height - 2), sWORD(width)};
}

// --- storing ------------------------------------------------------------------------------------------

sLONG AFormSample::SaveAsNewSample(const VString& name) {
  StoreButtonLayout();
  const OsType type = SampleTypeOfKind(GetKind());
  const sLONG id = UniqueUserResourceID(type);
  AFGSampleManager* manager = GetSampleManager();
  AStyleSet* set = GetStyleSet();
  if (id == 0 || !manager || !set) return 0;
  const sWORD previousSet = set->GetID();
  const bool previousChanged = set->IsChanged();
  sWORD styleSet = 0;
  if (set->Save(true, styleSet) != 0) return 0;
  SetWord(2, styleSet);
  if (PutUserResource(type, id, fRecord) == 0 && manager->AddIndexEntry(GetKind(), -id, name)) {
    fStyleSetChanged = false;
    return -id;
  }
  // Nothing of the new sample stays behind: neither its record nor its copy of the style set.
  RemoveUserResource(type, id);
  RemoveUserResource(kFSStyleSetType, -styleSet);
  set->ForgetSave(previousSet, previousChanged);
  SetWord(2, previousSet);
  return 0;
}

bool AFormSample::UpdateStoredSample() {
  const sWORD id = GetSampleID();
  const OsType type = SampleTypeOfKind(GetKind());
  std::vector<uBYTE> stored;
  if (id >= 0 || !GetUserResource(type, -id, stored)) return false;
  StoreButtonLayout();
  if (AStyleSet* set = GetStyleSet(); set && (fStyleSetChanged || set->IsChanged())) {
    sWORD styleSet = 0;
    if (set->Save(set->GetID() > 0, styleSet) != 0) return false;  // the record keeps the set it names
    SetWord(2, styleSet);
    fStyleSetChanged = false;
  }
  return PutUserResource(type, -id, fRecord) == 0;
}

// --- opening -----------------------------------------------------------------------------------------

AFormSample* NewSampleOfKind(sLONG kind, VLayoutDocument* document) {
  switch (kind) {
    case 1: return new AFormSamplePageScreen(document);
    case 2: return new AFormSampleListScreen(document);
    case 3: return new AFormSamplePagePrint(document);
    case 4: return new AFormSampleListPrint(document);
    default: return nullptr;
  }
}

AFormSample* OpenSample(sLONG kind, sLONG id, VDBQzTableProxy* table, AFieldGroupArray* groups, VLayoutDocument* document,
                        const VString& formName) {
  AFGSampleManager* manager = GetSampleManager();
  if (!manager) manager = CreateSampleManager();
  VString name;
  bool builtIn = false;
  std::vector<uBYTE> record;
  if (!manager->LoadSample(kind, id, name, builtIn, record)) return nullptr;
  std::unique_ptr<AFormSample> sample(NewSampleOfKind(kind, document));
  if (!sample) return nullptr;
  sample->SetRecord(std::move(record), builtIn);
  sample->SetSampleName(name);
  sample->SetFormName(formName);
  sample->SetTable(table);
  sample->SetFieldGroups(groups);
  if (!sample->GetStyleSet()) return nullptr;
  sample->SetUp();
  return sample.release();
}
