#include "design/toolbox/VObjectLibItem.h"

#include <memory>

#include "app/base/VQzLocalizationManager.h"
#include "database/VQzDatabase.h"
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

bool VObjectLibItem::CopyToScrap(VScrap* scrap) const {
  VLayoutDocument* document = LoadLibraryForm(fDatabase, fTable, fFormNumber);
  if (!document) return false;
  // The objects the scrap holds already (earlier items') are copied again with these, so that
  // the objects of several items accumulate.
  if (LayoutObject* earlier = document->ReadObjectsFromScrap(scrap)) document->InsertObjectChain(earlier, false);
  document->SelectAll(false);
  const bool copied = document->CopyToScrap(scrap, true);
  document->Release();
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
