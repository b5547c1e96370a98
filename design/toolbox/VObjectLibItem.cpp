#include "design/toolbox/VObjectLibItem.h"

#include <memory>

#include "app/base/VQzLocalizationManager.h"
#include "database/VQzDatabase.h"
#include "design/LayoutObject.h"
#include "design/LayoutObjectIterator.h"
#include "design/VLayoutDocument.h"
#include "design/toolbox/VObjectLibDoc.h"
#include "resources/VQzPictureManager.h"

using namespace nexa;

namespace {

const VColor& PreviewBackground() {
  static const VColor white(255, 255, 255, 255);
  return white;
}

}  // namespace

VObjectLibItem::VObjectLibItem(VQzDatabase* database, VDBQzTableProxy* table, sLONG formNumber, const VString& formName)
    : fDatabase(database), fFormNumber(formNumber), fTable(table) {
  VIndex semicolon = 0;
  for (VIndex i = 0; i < formName.GetLength() && semicolon == 0; ++i)
    if (formName[i] == u';') semicolon = i + 1;
  if (semicolon == 0) {
    fNameKey = formName;
  } else {
    Localize(formName.GetSubString(1, semicolon - 1), fCategory, true);
    fFullName = formName;
    fNameKey = formName.GetSubString(semicolon + 1, formName.GetLength() - semicolon);
  }
  Localize(fNameKey, fDisplayName, true);
  VString tipKey(fNameKey);
  tipKey.AppendCString("_Tip");
  Localize(tipKey, fComment, false);
  // The mark is looked for among the last five characters only ("Shadow_Macintosh" serves both).
  const sLONG length = fNameKey.GetLength();
  const VString tail = fNameKey.GetSubString(length > 5 ? length - 4 : 1, length > 5 ? 5 : length);
  if (tail.Find(VString("_Win"))) fPlatform = 1;
  else if (tail.Find(VString("_Mac"))) fPlatform = 2;
}

bool VObjectLibItem::Localize(const VString& key, VString& out, bool keepKey) const {
  VQzLocalizationManager* localizer = fDatabase ? fDatabase->GetLocalizationManager() : nullptr;
  if (!localizer) {
    out = key;
    return !out.IsEmpty();
  }
  VString reference(":xliff:");
  reference.AppendString(key);
  if (key.IsEmpty() || !localizer->ResolveLocalizedText(reference, nullptr, nullptr, out) || out.IsEmpty()) {
    if (keepKey) out = key;
    else out.Clear();
  }
  return !out.IsEmpty();
}

void VObjectLibItem::SetName(const VString& text) {
  if (text.EqualToString(fDisplayName, false)) return;
  fDisplayName = text;
  fPreviewOutdated = true;
}

VPicture VObjectLibItem::BuildPreview(sLONG width, sLONG height, bool& ok) {
  ok = true;
  if (!fPreviewOutdated) return fPreview;
  VString path("Images/Previews/");
  path.AppendString(fNameKey.IsEmpty() ? fDisplayName : fNameKey);
  path.AppendCString(".png");
  VQzPictureManager* pictures = fDatabase ? fDatabase->GetPictureLibrary() : nullptr;
  VPicture file;
  if (pictures && pictures->GetFilePicture(path, file) == VE_OK && !file.IsEmpty()) {
    std::unique_ptr<VPicture> thumbnail(file.BuildThumbnail(width, height, 8, false, PreviewBackground()));
    if (thumbnail) {
      fPreview = *thumbnail;
      fPreviewOutdated = false;
    }
    return fPreview;
  }
  if (VLayoutDocument* document = LoadLibraryForm(fDatabase, fTable, fFormNumber)) {
    document->SelectAll(false);
    std::unique_ptr<VPicture> drawn(document->MakePagePicture(true, 1, false, false, 0, &PreviewBackground(), 0));
    if (drawn && !drawn->IsEmpty()) {
      std::unique_ptr<VPicture> thumbnail(drawn->BuildThumbnail(width, height, 8, true, PreviewBackground()));
      if (thumbnail) {
        fPreview = *thumbnail;
        fPreviewOutdated = false;
      }
    }
    document->Release();
  }
  return fPreview;
}

bool VObjectLibItem::CopyItemsToScrap(const std::vector<const VObjectLibItem*>& items, VScrap* scrap) {
  // The later items' objects move into the first item's document, all of the library, so their
  // method numbers still name the library's code. Reading a copy back instead would store every
  // object's code into the library again.
  VLayoutDocument* owner = nullptr;
  for (const VObjectLibItem* item : items) {
    VLayoutDocument* document = item ? LoadLibraryForm(item->fDatabase, item->fTable, item->fFormNumber) : nullptr;
    if (!document) continue;
    if (!owner) {
      owner = document;
      continue;
    }
    LayoutObject* first = nullptr;
    LayoutObject* last = nullptr;
    while (LayoutObject* o = document->firstObject) {
      document->Unlink(o);
      o->DetachFromView(0);
      o->previous = last;
      (last ? last->next : first) = o;
      last = o;
    }
    document->Release();
    for (LayoutObjectIterator it(first, false, true, true); LayoutObject* o = it.GetCurrent(); it.Advance())
      o->SetDocument(owner);
    owner->InsertObjectChain(first, false);
  }
  if (!owner) return false;
  owner->SelectAll(false);
  const bool copied = owner->CopyToScrap(scrap, true);
  owner->Release();
  return copied;
}

bool VObjectLibItem::IsShownForPlatforms(const VObjectLibItem& item, sLONG mask) {
  if (mask == 3 || item.fPlatform == 0) return true;
  return (item.fPlatform == 1 && (mask & 1)) || (item.fPlatform == 2 && (mask & 2));
}

bool CompareLibraryItems(const VObjectLibItem& a, const VObjectLibItem& b) {
  if (!a.GetFullName().IsEmpty() && !b.GetFullName().IsEmpty())
    return a.GetFullName().CompareToString(b.GetFullName(), false) == CR_SMALLER;
  return a.GetNameKey().CompareToString(b.GetNameKey(), false) == CR_SMALLER;
}
