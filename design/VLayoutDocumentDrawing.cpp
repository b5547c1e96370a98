// A layout document's pages drawn into a graphic context, their bounds, the form's size, and
// pictures of a page or of a stored form drawn without any window.
#include <algorithm>
#include <cstdlib>

#include "database/IQzDatabase.h"
#include "database/VDBQzTableProxy.h"
#include "database/VQzDatabase.h"
#include "design/LayoutObject.h"
#include "design/VLayoutDocument.h"
#include "design/VLayoutDocumentView.h"
#include "design/VLayoutPageList.h"
#include "forms/records/VFormList.h"
#include "forms/records/VFormRecords.h"
#include "forms/render/GCVI_Handler.h"
#include "forms/render/VIObj.h"
#include "forms/render/VI_Manager.h"
#include "platform/pictor/StGraphicContextGuards.h"
#include "platform/pictor/SurfacePicture.h"
#include "platform/pictor/VColor.h"
#include "platform/pictor/VDrawSurface.h"
#include "platform/pictor/VGraphicContext.h"
#include "platform/pictor/VPicture.h"
#include "resources/CPseudoResManager.h"

using namespace nexa;

namespace {

constexpr sLONG kLDDrawMaxWidth = 4000;

bool LDDrawIsEmpty(const LegacyRect& r) { return r.bottom <= r.top && r.right <= r.left; }

void LDDrawUnion(LegacyRect& into, const LegacyRect& r) {
  const LegacyRect n = r.Normalized();
  into.top = std::min(into.top, n.top);
  into.left = std::min(into.left, n.left);
  into.bottom = std::max(into.bottom, n.bottom);
  into.right = std::max(into.right, n.right);
}

// Draws a chain, groups descended; with selectedOnly only the selected objects (every member
// of a selected group).
// visible: per layer whether its objects are drawn (an editor's hidden layers); null for all.
void LDDrawChain(LayoutObject* first, VGraphicContext& context, bool selectedOnly, sWORD dx, sWORD dy,
                 const uBYTE* visible = nullptr) {
  for (LayoutObject* o = first; o; o = o->GetNext()) {
    if (visible && !visible[o->level % 10]) continue;
    if (o->IsGroup()) {
      LDDrawChain(o->GetFirstChild(), context, selectedOnly && !o->selected, dx, dy, visible);
      continue;
    }
    if (!selectedOnly || o->selected) o->DrawContent(context, dx, dy, false);
  }
}

void LDDrawNotify(LayoutObject* first, sLONG page, bool shown) {
  for (LayoutObject* o = first; o; o = o->GetNext()) shown ? o->AttachToView(page) : o->DetachFromView(page);
}

LayoutObject* LDDrawFindNamed(LayoutObject* first, const VString& name) {
  for (LayoutObject* o = first; o; o = o->GetNext()) {
    if (o->GetName().EqualToString(name, true)) return o;
    if (o->IsGroup())
      if (LayoutObject* found = LDDrawFindNamed(o->GetFirstChild(), name)) return found;
  }
  return nullptr;
}

void LDDrawExtent(LayoutObject* first, sLONG& right, sLONG& bottom) {
  for (LayoutObject* o = first; o; o = o->GetNext()) {
    const LegacyRect n = o->GetBounds().Normalized();
    right = std::max<sLONG>(right, n.right);
    bottom = std::max<sLONG>(bottom, n.bottom);
  }
}

}  // namespace

// --- the inherited form ------------------------------------------------------------------------------

void VLayoutDocument::EnsureInheritedDocument(sLONG) {
  if (inheritedDocument || inheritedLookedUp) return;
  inheritedLookedUp = true;
  if (properties.inheritedName.IsEmpty() || !database) return;
  const sLONG tableNumber = properties.inheritedTable;
  VDBQzTableProxy* inheritedTable = nullptr;
  if (tableNumber != 0) {
    if (tableNumber < 0 || tableNumber > database->CountTableProxies()) return;
    inheritedTable = database->GetTableProxy(tableNumber);
    if (!inheritedTable) return;
  }
  VFormList* list =
      inheritedTable ? database->GetTableFormList(inheritedTable) : database->GetProjectFormList();
  const sLONG index = list ? list->FindFormByName(properties.inheritedName) : 0;
  sLONG key = 0;
  if (index < 1 || !list->GetFormAt(index, &key, nullptr)) return;
  // A form inheriting from itself would draw itself for ever.
  if (inheritedTable == table && key == formKey) return;
  auto* inherited = new VLayoutDocument(inheritedTable, key, key, formStore, false);
  inherited->database = database;
  inherited->showAlerts = false;
  inherited->LoadFromResource(-1);
  inheritedDocument = inherited;
}

LegacyRect VLayoutDocument::GetInheritedBounds(sLONG option) {
  EnsureInheritedDocument(option);
  if (!inheritedDocument) return LegacyRect{};
  return inheritedDocument->GetPageBounds(false, 1, true, option);
}

void VLayoutDocument::DrawInheritedForm(VGraphicContext& context, const VRect& rect, sWORD dx, sWORD dy,
                                        sLONG option) {
  EnsureInheritedDocument(option);
  if (!inheritedDocument) return;
  inheritedDocument->editor = editor;
  inheritedDocument->DrawPage(context, false, 1, true, false, rect, dx, dy, option, nullptr);
}

// --- drawing ----------------------------------------------------------------------------------------

void VLayoutDocument::DrawPage(VGraphicContext& context, bool selectedOnly, sLONG page, bool withPageZero,
                               bool drawBackground, const VRect& rect, sWORD dx, sWORD dy, sLONG option,
                               const VColor* colour) {
  StSaveContext_NoRetain saved(&context);
  if (!pageList) return;
  if (page < 0) page = currentPage;
  if (page > pageList->GetPageCount()) return;
  StSetAntiAliasing_NoRetain crisp(&context, false);
  LayoutObject* objects = page == currentPage || selectedOnly ? firstObject : GetPageFirstObject(page);
  const bool pageZero = withPageZero && !selectedOnly && page != 0;
  LayoutObject* zeroObjects = pageZero ? GetPageFirstObject(0) : nullptr;
  if (colour) {
    context.SetFillColor(*colour);
    context.FillRect(rect);
  } else if (drawBackground) {
    VIObj background;
    background.SetKind(kDrawBackground, true);
    background.SetBounds(rect);
    background.Draw(&context, VI_Manager::Get()->GetPainter(properties.styleIndex));
  }
  if (withPageZero) DrawInheritedForm(context, rect, dx, dy, option);
  if (!objects && !zeroObjects) return;
  const bool attach = !editor || page != currentPage;
  if (attach) {
    LDDrawNotify(zeroObjects, 0, true);
    LDDrawNotify(objects, page, true);
  }
  // In an editor, the objects of hidden layers are not shown.
  const uBYTE* visible = editor ? properties.layerVisible : nullptr;
  LDDrawChain(zeroObjects, context, false, dx, dy, visible);
  LDDrawChain(objects, context, selectedOnly, dx, dy, visible);
  if (attach) {
    LDDrawNotify(zeroObjects, 0, false);
    LDDrawNotify(objects, page, false);
  }
}

void VLayoutDocument::DrawSelectionKnobs(VGraphicContext& context, sLONG page, sWORD dx, sWORD dy) const {
  for (LayoutObject* o = GetPageFirstObject(page < 0 ? currentPage : page); o; o = o->GetNext())
    o->DrawResizeKnobs(context, dx, dy);
}

// --- bounds and size ----------------------------------------------------------------------------------

LegacyRect VLayoutDocument::GetPageBounds(bool selectedOnly, sLONG page, bool withPageZero, sLONG option) {
  LegacyRect result;
  if (!pageList) return result;
  if (page < 0) page = currentPage;
  if (page > pageList->GetPageCount()) return result;
  LayoutObject* objects = page == currentPage || selectedOnly ? firstObject : GetPageFirstObject(page);
  const bool withZero = withPageZero && !selectedOnly;
  LayoutObject* zeroObjects = withZero && page != 0 ? GetPageFirstObject(0) : nullptr;
  LegacyRect inherited;
  if (withZero) inherited = GetInheritedBounds(option);
  if (!objects && !zeroObjects && LDDrawIsEmpty(inherited)) return result;
  const sLONG marginH = std::abs(sLONG(properties.formHorizontalSize));
  const sLONG marginV = std::abs(sLONG(properties.formVerticalSize));
  sLONG lineWidth = 0;
  if (properties.sizeStringName.IsEmpty()) {
    if (properties.formHorizontalSize > 0) {
      result = LegacyRect{0, 0, sWORD(marginV), properties.formHorizontalSize};
    } else {
      LegacyRect u{32000, 32000, -32000, -32000};
      bool any = false;
      for (LayoutObject* chain : {zeroObjects, objects}) {
        for (LayoutObject* o = chain; o; o = o->GetNext()) {
          if (selectedOnly && chain == objects && !o->selected) continue;
          LDDrawUnion(u, o->GetBounds());
          any = true;
          if (o->selected) lineWidth = o->drawingSpec.lineWidth;
        }
      }
      if (any) result = u;
      if (any && !selectedOnly) {
        result.right = sWORD(std::min<sLONG>(result.right + marginH, 32767));
        result.bottom = sWORD(std::min<sLONG>(result.bottom + marginV, 32767));
      }
    }
  } else {
    LayoutObject* named = nullptr;
    for (sLONG p = 0; !named && p <= pageList->GetPageCount(); ++p)
      named = LDDrawFindNamed(GetPageFirstObject(p), properties.sizeStringName);
    if (!named && inheritedDocument) {
      named = LDDrawFindNamed(inheritedDocument->GetPageFirstObject(0), properties.sizeStringName);
      if (!named) named = LDDrawFindNamed(inheritedDocument->GetPageFirstObject(1), properties.sizeStringName);
    }
    if (named) {
      const LegacyRect& b = named->GetBounds();
      result = LegacyRect{0, 0, std::max(b.top, b.bottom), std::max(b.left, b.right)};
    }
    if (!LDDrawIsEmpty(result) && !selectedOnly) {
      result.right = sWORD(std::min<sLONG>(result.right + marginH, 32767));
      result.bottom = sWORD(std::min<sLONG>(result.bottom + marginV, 32767));
    }
  }
  if (result.right == result.left && result.bottom > result.top) result.right = sWORD(result.right + lineWidth);
  if (result.bottom == result.top && result.right > result.left) result.bottom = sWORD(result.bottom + lineWidth);
  if (result.right - result.left > kLDDrawMaxWidth) result.right = sWORD(result.left + kLDDrawMaxWidth);
  if (!LDDrawIsEmpty(inherited)) {
    if (LDDrawIsEmpty(result))
      result = inherited;
    else
      LDDrawUnion(result, inherited);
  }
  return result;
}

bool VLayoutDocument::ComputeFormSize(sLONG option) {
  const sLONG oldWidth = formWidth, oldHeight = formHeight;
  const sLONG marginH = std::abs(sLONG(properties.formHorizontalSize));
  const sLONG marginV = std::abs(sLONG(properties.formVerticalSize));
  if (properties.sizeStringName.IsEmpty()) {
    if (properties.formHorizontalSize > 0) {
      formWidth = properties.formHorizontalSize;
      formHeight = marginV;
    } else {
      sLONG right = 0, bottom = 0;
      bool any = false;
      for (sLONG p = 0; pageList && p <= pageList->GetPageCount(); ++p) {
        LayoutObject* chain = GetPageFirstObject(p);
        any = any || chain;
        LDDrawExtent(chain, right, bottom);
      }
      const LegacyRect inherited = GetInheritedBounds(option);
      if (!LDDrawIsEmpty(inherited)) {
        any = true;
        right = std::max<sLONG>(right, inherited.right);
        bottom = std::max<sLONG>(bottom, inherited.bottom);
      }
      if (!any) {
        formWidth = 640;
        formHeight = 480;
      } else {
        formWidth = right + marginH;
        formHeight = bottom + marginV;
      }
    }
  } else {
    LayoutObject* named = nullptr;
    for (sLONG p = 0; !named && pageList && p <= pageList->GetPageCount(); ++p)
      named = LDDrawFindNamed(GetPageFirstObject(p), properties.sizeStringName);
    sLONG width = 0, height = 0;
    if (named) {
      const LegacyRect& b = named->GetBounds();
      width = std::max(b.left, b.right);
      height = std::max(b.top, b.bottom);
    }
    formWidth = width + marginH;
    formHeight = height + marginV;
  }
  return formWidth != oldWidth || formHeight != oldHeight;
}

VString VLayoutDocument::GetStructureFieldReference(sLONG tableNumber, sLONG fieldNumber) const {
  if (!structure) return VString();
  const IQzTableProxy* t = structure->GetTableProxy(tableNumber != 0 ? tableNumber : structureTable);
  if (!t || !t->FieldExists(fieldNumber)) return VString();
  VString tableName, fieldName;
  t->GetTableName(tableName);
  t->GetFieldName(fieldNumber, fieldName);
  VString out("[");
  out.AppendString(tableName);
  out.AppendCString("]");
  out.AppendString(fieldName);
  return out;
}

// --- pictures ---------------------------------------------------------------------------------------

LegacyRect VLayoutDocument::GetShownBounds(sLONG option) {
  LegacyRect result;
  if (!pageList) return result;
  sLONG width = 0, height = 0;
  // Bands lay out the form down to the footer, printed or listed; a form without them is shown in
  // a window, which has a least size.
  const sLONG footer = properties.markers[0];
  if (properties.sizeStringName.IsEmpty()) {
    sLONG right = 0, bottom = 0;
    LDDrawExtent(GetPageFirstObject(0), right, bottom);
    if (pageList->GetPageCount() >= 1) LDDrawExtent(GetPageFirstObject(1), right, bottom);
    const LegacyRect inherited = GetInheritedBounds(option);
    if (!LDDrawIsEmpty(inherited)) {
      right = std::max<sLONG>(right, inherited.right);
      bottom = std::max<sLONG>(bottom, inherited.bottom);
    }
    width = FormSizeFromProperty(properties.formHorizontalSize, right);
    height = FormSizeFromProperty(properties.formVerticalSize, std::max(bottom, footer));
  } else {
    const LegacyRect sized = GetPageBounds(false, 1, true, option);
    width = sized.right;
    height = std::max<sLONG>(sized.bottom, footer);
  }
  if (footer == 0) {
    width = std::max(width, kFormWindowMinWidth);
    height = std::max(height, kFormWindowMinHeight);
  }
  return LegacyRect{0, 0, sWORD(std::clamp<sLONG>(height, 1, 32767)), sWORD(std::clamp<sLONG>(width, 1, kLDDrawMaxWidth))};
}

VPicture* VLayoutDocument::MakePagePicture(bool selectedOnly, sLONG page, bool withPageZero, bool drawBackground,
                                           sLONG option, const VColor* colour, sLONG inset) {
  return MakePagePicture(GetPageBounds(selectedOnly, page, withPageZero, option), selectedOnly, page, withPageZero,
                         drawBackground, option, colour, inset);
}

VPicture* VLayoutDocument::MakePagePicture(LegacyRect area, bool selectedOnly, sLONG page, bool withPageZero,
                                           bool drawBackground, sLONG option, const VColor* colour, sLONG inset) {
  auto* picture = new VPicture;
  if (area.right - area.left > kLDDrawMaxWidth) area.right = sWORD(area.left + kLDDrawMaxWidth);
  sWORD dx = 0, dy = 0;
  if (selectedOnly) {
    if (inset != 0) {
      area.top = sWORD(area.top + inset);
      area.left = sWORD(area.left + inset);
      area.bottom = sWORD(area.bottom - inset);
      area.right = sWORD(area.right - inset);
    }
    dx = sWORD(-area.left);
    dy = sWORD(-area.top);
    area = LegacyRect{0, 0, sWORD(area.bottom - area.top), sWORD(area.right - area.left)};
  } else {
    area.top = area.left = 0;
  }
  if (area.right <= 0 || area.bottom <= 0) return picture;
  auto context = VRefPtr<VGraphicContext>::Adopt(VGraphicContext::CreateBitmapGraphicContext(area.right, area.bottom));
  if (!context || !context->GetDrawSurface()) return picture;
  // Without an editor a view of the picture's size stands in for it, for the objects that attach
  // views of their own while their page is shown.
  VRefPtr<VLayoutDocumentView> standIn;
  if (!editor && !frame) {
    const VRect viewBounds(0, 0, area.right, area.bottom);
    standIn = VRefPtr<VLayoutDocumentView>::Adopt(new VLayoutDocumentView(this, &viewBounds));
    frame = standIn.Get();
  }
  context->BeginUsingContext();
  DrawPage(*context, selectedOnly, page, withPageZero, drawBackground, VRect(0, 0, area.right, area.bottom), dx, dy,
           option, colour);
  context->EndUsingContext();
  if (standIn) {
    standIn->DoPrepareDispose();
    frame = nullptr;
  }
  SurfaceToPicture(*context->GetDrawSurface(), *picture);
  return picture;
}

VPicture* MakeFormPicture(VQzDatabase* database, VDBQzTableProxy* table, sLONG formKey, bool drawBackground,
                          sLONG option, CPseudoResContainer* store, sLONG layoutId, const IQzDatabase* structure,
                          sLONG structureTable, bool asShown) {
  if (!store && database)
    if (CPseudoResManager* resources = database->GetPseudoResourceManager()) store = resources->GetMainContainer();
  auto* document = new VLayoutDocument(table, formKey, layoutId, store, false);
  document->database = database;
  document->structure = structure;
  document->structureTable = structureTable;
  document->showAlerts = false;
  VPicture* picture = nullptr;
  if (document->LoadFromResource(-1) && document->GetLoadError() == 0)
    picture = asShown ? document->MakePagePicture(document->GetShownBounds(option), false, 1, true, drawBackground,
                                                  option, nullptr, 0)
                      : document->MakePagePicture(false, 1, true, drawBackground, option, nullptr, 0);
  document->Release();
  return picture;
}
