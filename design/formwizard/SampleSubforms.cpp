// The subform a page form shows of a related table: its list form in a sunken frame, sized to
// the list form's width and five of its rows.
#include <algorithm>

#include "database/TableProxyHelpers.h"
#include "database/VDBQzTableProxy.h"
#include "database/VQzDatabase.h"
#include "design/SubFormObject.h"
#include "design/VLayoutDocument.h"
#include "design/formwizard/AFormSample.h"
#include "design/formwizard/LayoutChains.h"
#include "design/formwizard/WizardResources.h"
#include "forms/VFormList.h"
#include "forms/records/VFormList.h"

using namespace nexa;

namespace {

constexpr sWORD kSSBorderSunken = 4, kSSDoubleClickOpens = 12, kSSWidest = 500, kSSRows = 5;
constexpr uWORD kSSScrollBars = 0x0E00;

// The subform option bits and the subform object's bits they set.
constexpr struct {
  sWORD option;
  uWORD flag;
} kSSOptionFlags[] = {{2, 0x1000}, {16, 0x4000}, {32, 0x2000}, {64, 0x8000}};

// The table of a related entry: a subtable field's table, or the table numbered.
VDBQzTableProxy* SSTableOfEntry(VDBQzTableProxy* main, sWORD entry) {
  VQzDatabase* host = GetWizardHostDatabase();
  if (!host || entry == 0) return nullptr;
  if (entry < 0) return host->GetTableProxy(-entry);
  return main ? GetSubtableProxyOfField(main, entry) : nullptr;
}

// The list form's width and the height of its header, five rows and its footer; false when the
// table has no such form.
bool SSListFormSize(VDBQzTableProxy* table, const VString& name, sWORD& outWidth, sWORD& outHeight) {
  VFormList* list = table ? table->GetFormList() : nullptr;
  const sLONG index = list ? list->FindFormByName(name) : 0;
  sLONG key = 0;
  if (index < 1 || !list->GetFormAt(index, &key, nullptr)) return false;
  VRefPtr<VFormInfo> info = VRefPtr<VFormInfo>::Adopt(list->NewFormInfoByIndex(index));
  sWORD markers[23] = {};
  if (info) info->GetGeometryBlock(markers);
  const sLONG footer = markers[0], header = markers[1], detail = markers[2], breakMarker = markers[3];
  VLayoutDocument* document = new VLayoutDocument(table, key, GetWizardHostDatabase());
  sLONG width = 0;
  if (document->LoadFromResource(0)) {
    const LegacyRect bounds = document->GetPageBounds(false, 1, true, 0);
    width = std::max<sLONG>(bounds.right, 0);
  }
  document->Release();
  outWidth = sWORD(std::clamp<sLONG>(width, 0, 32767));
  outHeight = sWORD(std::clamp<sLONG>(header + kSSRows * std::max<sLONG>(detail - header, 0) +
                                          std::max<sLONG>(footer - breakMarker, 0), 0, 32767));
  return true;
}

}  // namespace

void AFormSample::SetSubformSettings(sWORD table, const VString& listForm, const VString& detailForm, sWORD options) {
  fSubformTable = table;
  fSubformListForm = listForm;
  fSubformDetailForm = detailForm;
  fSubformOptions = options;
}

LayoutObject* AFormSample::MakePageSubform(const LegacyRect& r, bool& outNone) {
  outNone = !HasSubform();
  if (outNone || !fDocument) return nullptr;
  auto* subform = new SubFormObject(fDocument);
  subform->NormalizeDrawingSpec();
  fDocument->EnsureUniqueName(VString("Subform"), subform, nullptr);
  subform->tableReference = fSubformTable;
  subform->detailFormName = fSubformDetailForm;
  subform->listFormName = fSubformListForm;
  subform->styleVariant = kSSBorderSunken;
  SetChainFlags(subform, true, false, true, false);
  uWORD flags = kSSScrollBars;
  for (const auto& f : kSSOptionFlags)
    if (fSubformOptions & f.option) flags = uWORD(flags | f.flag);
  subform->subformFlags = flags;
  subform->doubleClickAction = kSSDoubleClickOpens;
  subform->secondAction = 0;
  subform->selectionMode = (fSubformOptions & 1) ? 2 : 1;
  LegacyRect bounds{sWORD(r.top + 1), sWORD(r.left + 1), sWORD(r.bottom - 17), sWORD(r.right - 17)};
  sWORD width = sWORD(bounds.right - bounds.left), height = sWORD(bounds.bottom - bounds.top);
  sWORD idealWidth = 0, idealHeight = 0;
  if (SSListFormSize(SSTableOfEntry(fMainTable, fSubformTable), fSubformListForm, idealWidth, idealHeight)) {
    width = std::min(width, idealWidth);
    height = std::min(height, idealHeight);
  }
  width = std::min<sWORD>(width, kSSWidest);
  subform->bounds = LegacyRect{bounds.top, bounds.left, sWORD(bounds.top + std::max<sWORD>(height, 0)),
                               sWORD(bounds.left + std::max<sWORD>(width, 0))};
  return subform;
}
