// Generating a form: the list and page builders that put the decorator's objects onto the
// document's pages, and storing the result as a form of its table.
#include <algorithm>
#include <memory>
#include <utility>

#include "database/TableProxyHelpers.h"
#include "database/VDatabaseHooks.h"
#include "database/VDBQzTableProxy.h"
#include "database/VQzDatabase.h"
#include "design/EditableObject.h"
#include "design/LayoutObject.h"
#include "design/VLayoutDocument.h"
#include "design/formwizard/AButtonFamily.h"
#include "design/formwizard/AFieldGroup.h"
#include "design/formwizard/AFormDecorator.h"
#include "design/formwizard/AFormSample.h"
#include "design/formwizard/LayoutChains.h"
#include "design/formwizard/ListColumns.h"
#include "design/formwizard/PageBlocks.h"
#include "design/formwizard/WizardResources.h"
#include "forms/records/VFormList.h"
#include "language/interpreter/VQzFormulaBuilder.h"
#include "language/interpreter/VQzTokens.h"
#include "legacy/compat/MacCharset.h"
#include "resources/CPseudoResContainer.h"
#include "resources/CPseudoResManager.h"
#include "resources/QzResourceTypes.h"
#include "resources/VQzUserLockManager.h"
#include "runtime/QzAlerts.h"
#include "runtime/QzErrorReporting.h"
#include "runtime/QzStringLists.h"

using namespace nexa;

namespace {

constexpr size_t kGFDescriptorSize = 280;
constexpr sLONG kGFRelateOneCommand = 42;
// The alert of a form method that cannot be stored: list 91's item, and the error it shows.
constexpr sLONG kGFMethodErrorItem = 19;
constexpr sWORD kGFMethodErrorCode = -9;
constexpr sLONG kGFWizardTexts = 852, kGFFormListBusyItem = 51, kGFNotStoredItem = 52;
// The form options a generated form sets, by their place in the layout's option bytes (the
// property list's 161, 163, 155, 156 and 165).
constexpr int kGFOptionGrowsWithWindow = 1, kGFOptionFixedWidth = 2, kGFOptionFixedHeight = 3, kGFOptionResizable = 4,
              kGFOptionSixth = 6;

// The method's code stored as a new code resource of the host database: its id, 0 when it
// cannot be stored.
sLONG StoreGeneratedMethod(VQzDatabase* host, const VQzTokens& method) {
  CPseudoResContainer* store = GetUserResources();
  if (!host || !store || store->IsReadOnly()) return 0;
  const sLONG id = store->UniqueID(kResType_MethodCode);
  return id > 0 && host->SaveMethodTokens(method, id) == 0 ? id : 0;
}

// "The form ... of [Table] ..." alerts of list 852 for a form that was not made.
void GFReportNotMade(sLONG item, VDBQzTableProxy* table, const VString& name) {
  VString text;
  if (!LookupIndexedString(text, kGFWizardTexts, item))
    text = VString(item == kGFFormListBusyItem
                       ? "The forms of ^2 are being changed by another user: the form \"^1\" was not made. Try again later."
                       : "The form \"^1\" could not be stored with the forms of ^2: no form was made.");
  VString reference;
  if (table) GetTableReferenceText(table, reference);
  for (const auto& [marker, by] : {std::pair<const char*, const VString*>{"^1", &name}, {"^2", &reference}})
    if (const sLONG at = text.Find(VString(marker)); at > 0) text.Replace(*by, at, 2);
  ShowAlert(text, 0);
}

void GFPutLong(std::vector<uBYTE>& d, size_t at, sLONG v) {
  d[at] = uBYTE(uLONG(v) >> 24);
  d[at + 1] = uBYTE(uLONG(v) >> 16);
  d[at + 2] = uBYTE(uLONG(v) >> 8);
  d[at + 3] = uBYTE(v);
}

void GFPutWord(std::vector<uBYTE>& d, size_t at, sWORD v) {
  d[at] = uBYTE(uWORD(v) >> 8);
  d[at + 1] = uBYTE(v);
}

// The blocks of a page form, one after the other: the field groups through the decorator, then
// the sample's own object (its subform).
class AFormObjIterator : public AFormBlockSource {
 public:
  AFormObjIterator(AFormDecorator& decorator, AFormSample& sample) : fDecorator(decorator), fSample(sample) {
    fExhausted = !fSample.NextNonEmptyGroup(fGroup);
    fFinished = fExhausted && !fSample.HasSubform();
  }
  bool IsFinished() const { return fFinished; }
  LayoutObject* Next(const LegacyRect& area, bool& more, bool& named, LayoutObject*& extra) override {
    named = false;
    extra = nullptr;
    LayoutObject* block = nullptr;
    if (!fFinished && !fExhausted) {
      sLONG count = 0;
      VString name;
      bool unnamed = true;
      fSample.GetGroupInfo(fGroup, count, name, 32, unnamed);
      named = !unnamed;
      if (fDecorator.PlaceFieldGroup(area, fGroup, fPosition, block, extra)) {
        fExhausted = !fSample.NextNonEmptyGroup(fGroup);
        fPosition = 0;
      }
    }
    if (fExhausted && !fFinished) {
      if (block) {
        fFinished = !fSample.HasSubform();
      } else {
        bool none = true;
        LayoutObject* own = fDecorator.MakeSampleObject(area, none);
        if (none || own) {
          fFinished = true;
          more = false;
          return own;
        }
      }
    }
    more = !fFinished;
    return block;
  }

 private:
  AFormDecorator& fDecorator;
  AFormSample& fSample;
  sLONG fGroup = -1;
  sLONG fPosition = 0;
  bool fExhausted = true;
  bool fFinished = true;
};

// A one-page form draws its background page's objects first on the page itself.
void GFMoveBackgroundToPage1(VLayoutDocument& document) {
  const sLONG current = document.GetCurrentPage();
  document.GoToPage(0);
  const std::vector<LayoutObject*> background = document.SnapshotOrder();
  for (LayoutObject* o : background) document.Unlink(o);
  document.GoToPage(1);
  for (auto it = background.rbegin(); it != background.rend(); ++it) document.InsertAfter(*it, nullptr);
  document.GoToPage(current);
}

// Multi-line fields and variables leave room for their scroll bar.
void GFNarrowScrollingFields(VLayoutDocument& document) {
  const sLONG current = document.GetCurrentPage();
  for (sLONG page = 0; page <= document.CountPages(); ++page) {
    document.GoToPage(page);
    for (LayoutObject* o : document.SnapshotOrder()) {
      auto* editable = dynamic_cast<EditableObject*>(o);
      if (editable && (o->IsField() || o->IsVariable()) && editable->GetBooleanProperty(238))
        o->bounds.right = sWORD(o->bounds.right - 16);
    }
  }
  document.GoToPage(current);
}

// A generated form sizes with its window: neither width nor height is fixed, and it grows to
// the window (the resizable option and the one beside it set, the sixth option byte cleared). The window offsets the decorator gives stay with the
// sample: the stored layout has no place for them.
void GFFinishFormOptions(AFormSample& sample, AFormDecorator& decorator) {
  sWORD first = sample.GetWindowOffsets()[0], second = sample.GetWindowOffsets()[1];
  decorator.GetWindowOffsets(first, second);
  sample.SetWindowOffsets(first, second);
  VLayoutDocument* document = sample.GetDocument();
  if (!document) return;
  uBYTE* option = document->GetProperties().option;
  option[kGFOptionGrowsWithWindow] = 1;
  option[kGFOptionResizable] = 1;
  option[kGFOptionFixedWidth] = option[kGFOptionFixedHeight] = 0;
  option[kGFOptionSixth] = 0;
}

}  // namespace

// --- list forms ---------------------------------------------------------------------------------------

void BuildListForm(AFormSample& sample, AFormDecorator& decorator, sLONG avail, bool fixed) {
  AFieldGroupArray* groups = sample.GetFieldGroups();
  AFieldGroupArray none;
  const AFieldGroupArray& source = groups ? *groups : none;
  std::vector<sLONG> nonEmpty;
  for (sLONG g = 0; g < source.Count(); ++g)
    if (source.GetGroup(g)->Count() > 0) nonEmpty.push_back(g);
  const std::vector<ListColumnGroup> columns = CollectListColumns(source, [&](sLONG g, sLONG f) {
    ListColumn c;
    decorator.GetColumnWidths(g, f, c.preferred, c.minimum, c.maximum);
    return c;
  });
  const sLONG buttons = decorator.HasButtons() ? decorator.GetButtonBarMinWidth() : 0;
  ListColumnFit fit;
  FitListColumns(columns, avail, fixed, [&](sLONG n) { return sLONG(decorator.GetListWidthSpacing(n)); }, buttons, fit);
  if (fit.build) {
    std::vector<std::pair<sLONG, sLONG>> kept;
    for (const auto& [groupPosition, position] : fit.kept) {
      const sLONG g = nonEmpty[size_t(groupPosition)];
      kept.emplace_back(g, source.GetGroup(g)->IsNamed() ? -1 : position);
    }
    decorator.SetListColumns(std::move(kept));
    if (LayoutObject* first = decorator.BuildListForm(fit.rowWidth, fit.widths)) {
      if (sample.GetPageCount() == 0) sample.EnsurePage(1);
      sample.InsertChain(first);
    }
  }
  GFFinishFormOptions(sample, decorator);
}

void AFormSampleListScreen::Build(AFormDecorator& decorator) {
  sLONG width = 0, height = 0;
  bool fixed = false;
  GetFormSize(width, height, fixed);
  BuildListForm(*this, decorator, width, fixed);
}

void AFormSampleListPrint::Build(AFormDecorator& decorator) {
  sLONG width = 0, height = 0;
  bool fixed = false;
  GetFormSize(width, height, fixed);
  BuildListForm(*this, decorator, width, fixed);
}

// --- page forms ---------------------------------------------------------------------------------------

void BuildPageForm(AFormSample& sample, AFormDecorator& decorator, LegacyRect form) {
  VLayoutDocument* document = sample.GetDocument();
  const uWORD flags = sample.GetFlags();
  bool fixedSize = (flags & kSampleStoredSize) != 0;
  const bool singlePage = (flags & kSamplePages) == 0;
  if (!document || form.right - form.left < kMinFormSide || form.bottom - form.top < kMinFormSide) return;
  decorator.SetSecondPass(false);
  PagePacking packing;
  packing.stacked = (flags & kSampleNoSideBySide) != 0;
  packing.groupMargins = decorator.GetGroupMargins();
  bool restart = false, rebuild = false;
  do {
    rebuild = false;
    AFormObjIterator blocks(decorator, sample);
    bool more = !blocks.IsFinished();
    if (restart && sample.GetKind() == 1) {
      restart = false;
      fixedSize = false;
      if (const auto* screen = dynamic_cast<const AFormSamplePageScreen*>(&sample)) form = screen->GetFormSize();
    }
    LegacyRect fieldArea = form;
    sLONG marker = 0;
    if (more) {
      if (singlePage && sample.GetPageCount() == 0) sample.EnsurePage(1);
      LayoutObject* frame = decorator.BuildPageFrame(form, fieldArea);
      const LegacyRect frameBounds = ChainBounds(frame, true);
      marker = frame && frameBounds.bottom > 0 ? frameBounds.bottom : 0;
      for (LayoutObject* o = FirstInChain(frame); o; o = o->GetNext())
        if (o->level == 0) o->level = 1;
      sample.InsertChain(frame);
      packing.fixedSize = fixedSize;
      for (sLONG page = 1; more; ++page) {
        sample.EnsurePage(page);
        document->GoToPage(page);
        packing.firstPage = page == 1;
        packing.marker = marker;
        PagePlacement placed;
        PlacePageBlocks(blocks, fieldArea, packing, placed);
        if (page == 1) marker = packing.marker;
        sample.InsertChain(placed.extras);
        sample.InsertChain(placed.blocks);
        more = placed.more;
        if (singlePage || placed.empty) break;
        if (!decorator.IsSecondPass() && !blocks.IsFinished()) {
          restart = rebuild = true;
          decorator.SetSecondPass(true);
        }
      }
    }
    sample.SetMarkers(0, sWORD(marker), sWORD(marker), sWORD(marker + 10));
    if (rebuild) {
      sample.ClearForm();
      continue;
    }
    if (!fixedSize && packing.hasContent) {
      const PageSpacing s = decorator.GetPageSpacing();
      sLONG freeWidth = 0, freeHeight = 0;
      decorator.GetFreeRoom(freeWidth, freeHeight);
      const bool bar = (sample.GetKind() == 1 || sample.GetKind() == 2) && decorator.HasButtons();
      if (ShrinkFormToContent(form, fieldArea, packing.content, s.hMargin, s.vMargin, bar ? &freeWidth : nullptr,
                              bar ? &freeHeight : nullptr)) {
        rebuild = true;
        sample.ClearForm();
      }
      fixedSize = true;
    }
  } while (rebuild);
  if (!decorator.IsPreview() && document->CountPages() == 1) GFMoveBackgroundToPage1(*document);
  GFNarrowScrollingFields(*document);
  GFFinishFormOptions(sample, decorator);
}

void AFormSamplePageScreen::Build(AFormDecorator& decorator) { BuildPageForm(*this, decorator, GetFormSize()); }

void AFormSamplePagePrint::Build(AFormDecorator& decorator) { BuildPageForm(*this, decorator, GetFormSize()); }

// --- generating and storing ---------------------------------------------------------------------------

VQzTokens* AFormSample::BuildFormMethod() const {
  if (!fGroups || !fMainTable) return nullptr;
  VWordArray relations(1, 0);
  fGroups->CollectRelationFields(fMainTable, relations);
  if (relations.GetCount() == 0) return nullptr;
  VRefPtr<VQzTokens> tokens = VRefPtr<VQzTokens>::Adopt(NewEmptyTokens());
  if (!tokens) return nullptr;
  for (sLONG i = 0; i < relations.GetCount(); ++i) {
    VQzFormulaBuilder line;
    if (!line.AppendCommand(kGFRelateOneCommand) || !line.AppendSimpleToken(kTokenOpenParenthesis) ||
        !line.AppendFieldReference(fMainTable->GetTableNumber(), relations.GetWord(i)) ||
        !line.AppendSimpleToken(kTokenCloseParenthesis))
      return nullptr;
    Handle made = line.NewTokenHandle();
    if (!made || !tokens->AppendLine(made)) return nullptr;
  }
  return tokens.Forget();
}

std::vector<uBYTE> AFormSample::MakeFormDescriptor(bool empty, sLONG methodID, sLONG argument) const {
  std::vector<uBYTE> d(kGFDescriptorSize, 0);
  VStringToMacString(fFormName, d.data(), 32);
  GFPutLong(d, 32, 0);
  GFPutLong(d, 36, methodID);
  GFPutLong(d, 40, argument);
  GFPutLong(d, 52, 0);
  GFPutLong(d, 60, 100);
  GFPutLong(d, 64, 0);
  GFPutWord(d, 88, sWORD(GetKind()));
  d[90] = 1;
  d[91] = 0;
  d[212] = d[213] = d[214] = 1;
  d[215] = d[216] = 0;
  d[217] = empty ? 0 : 1;
  d[218] = 0;
  d[219] = d[220] = 1;
  GFPutLong(d, 228, 1);
  GFPutWord(d, 236, fMarkers[3]);
  GFPutWord(d, 238, fMarkers[0]);
  GFPutWord(d, 240, fMarkers[1]);
  GFPutWord(d, 242, fMarkers[2]);
  FillFormHeader(d);
  d.resize(kGFDescriptorSize);
  return d;
}

bool StoreFormResource(VDBQzTableProxy* table, const std::vector<uBYTE>& layout, std::vector<uBYTE> descriptor,
                       sLONG& ioFormId) {
  VQzDatabase* host = GetWizardHostDatabase();
  CPseudoResContainer* store = GetUserResources();
  VFormList* list = !host ? nullptr : table ? host->GetTableFormList(table) : host->GetProjectFormList();
  if (!list || !store || store->IsReadOnly() || descriptor.size() < kFormDescriptorBytes) return false;
  if (ioFormId != 0) {
    if (!store->HasResource(kResType_Form, ioFormId)) return false;
    if (store->WriteResource(kResType_Form, ioFormId, layout.data(), layout.size()) != 0) return false;
  } else {
    const sLONG id = store->UniqueID(kResType_Form);
    if (id <= 0) return false;
    if (store->WriteResource(kResType_Form, id, layout.data(), layout.size()) != 0) return false;
    if (!list->AddForm(id, descriptor.data(), 0)) {
      store->RemoveResource(kResType_Form, id);
      return false;
    }
    ioFormId = id;
  }
  store->RemoveResource(kResType_FormLayout, ioFormId);
  return true;
}

sLONG AFormSample::GenerateForm(sLONG argument) {
  if (!fDocument) return 0;
  ClearForm();
  VQzDatabase* host = GetWizardHostDatabase();
  if (host) fDocument->database = host;
  // The form list the new form joins is held while the form is made and stored: another user
  // changing it meanwhile refuses the generation.
  VFormList* list = !host ? nullptr : fTable ? host->GetTableFormList(fTable) : host->GetProjectFormList();
  VRefPtr<VQzUserLock> lock;
  if (host) lock = VRefPtr<VQzUserLock>::Adopt(
      GetUserLockManager(host)->LockFormList(list ? list->GetID() : 0, kQzLockFlag_Dialog, nullptr, nullptr));
  if (host && !lock) {
    // The lock tells its refusal only where the application shows lock alerts.
    if (!GetDatabaseHooks().showUserLockAlert) GFReportNotMade(kGFFormListBusyItem, fTable, fFormName);
    return 0;
  }
  if (std::unique_ptr<AFormDecorator> decorator(CreateDecorator(GetDecoratorStyle(), this, false)); decorator)
    Build(*decorator);
  if (fPageCount == 0) {
    fDocument->AddPage();
    ++fPageCount;
  }
  const bool empty = fDocument->CountPages() <= 1 && fDocument->GetPageFirstObject(0) == nullptr &&
                     fDocument->GetPageFirstObject(1) == nullptr;
  std::vector<uBYTE> layout;
  if (!fDocument->Save(layout, true)) return 0;
  // The form's method relates the records of the other tables its fields show; a form of its
  // own table's fields alone needs none.
  sLONG methodID = 0;
  if (VRefPtr<VQzTokens> method = VRefPtr<VQzTokens>::Adopt(BuildFormMethod()); method) {
    // A method that cannot be stored is said; the form is made without it.
    methodID = StoreGeneratedMethod(host, *method);
    if (methodID == 0) ReportIndexedError(nullptr, kGFMethodErrorItem, kGFMethodErrorCode);
  }
  std::vector<uBYTE> descriptor = MakeFormDescriptor(empty, methodID, argument);
  sLONG id = 0;
  if (!StoreFormResource(fTable, layout, descriptor, id)) {
    if (methodID != 0 && host) host->DeleteMethodResources(methodID);
    GFReportNotMade(kGFNotStoredItem, fTable, fFormName);
    return 0;
  }
  fFormID = id;
  if (list && fTable) {
    if (GetKind() == 1 && list->GetFirstSelectedValue() == 0) list->SetSelectedForms(nullptr, &id);
    if (GetKind() == 2 && list->GetSecondSelectedValue() == 0) list->SetSelectedForms(&id, nullptr);
  }
  if (host) host->IncrementSourceCodeStamp();
  return id;
}
