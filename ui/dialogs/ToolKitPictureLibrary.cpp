#include "ui/dialogs/ToolKitPictureLibrary.h"

#include <algorithm>
#include <memory>

#include "database/VQzDatabase.h"
#include "database/VQzDatabase_dialQz.h"
#include "forms/input/DialQzRec.h"
#include "forms/objects/VFormObject.h"
#include "language/interpreter/VDataSource_variable.h"
#include "language/values/VDataSource_proxy.h"
#include "platform/fenestra/VScrap.h"
#include "platform/fundus/VFile.h"
#include "platform/pictor/VPicture.h"
#include "resources/VPictureFormatServices.h"
#include "resources/VPictureLibrary.h"
#include "resources/VQzUserLockManager.h"
#include "resources/VQzPictureManager.h"
#include "resources/VQzPictureProxy.h"
#include "resources/VQzPicturePasteboard.h"
#include "runtime/QzAlerts.h"
#include "runtime/QzStringLists.h"
#include "ui/dialogs/VQzDialog.h"

using namespace nexa;

namespace {

ToolKitPictureLibrary* gPage = nullptr;

const VString kIDs("BAT_PICTLIB_ID"), kNames("BAT_PICTLIB_NAME"), kView("BAT_PICTLIB_VIEW");
constexpr sLONG kTexts = 551;  // the editor's texts: 3 number in use, 9 default name

VString Text(sLONG index, const char* fallback) {
  VString text;
  if (!LookupIndexedString(text, kTexts, index)) text = VString(fallback);
  return text;
}

VRefPtr<VDataSource_variable> DialogVariable(VQzDialog* dialog, const VString& name) {
  return VRefPtr<VDataSource_variable>::Adopt(new VDataSource_variable(dialog->GetLanguageContext(), 1, name, 5));
}

// The part size shown for a whole size split in parts (parts of at least one pixel).
sLONG PartSize(sLONG whole, sLONG parts) { return parts > 0 ? whole / parts : whole; }

VString NameOf(VFormObject* object) {
  VString name;
  if (object) object->GetName(name);
  return name;
}

}  // namespace

// --- the properties dialog ------------------------------------------------------------------

class VDU_NewPicture : public IQzDialogDelegate {
 public:
  VDU_NewPicture(PictureLibraryInfo& out, VPictureLibrary* library, const VPicture* picture,
                 const PictureLibraryInfo* existing, bool readOnly)
      : fInfo(out), fLibrary(library), fIsNew(!existing), fReadOnly(readOnly) {
    if (existing) {
      fInfo = *existing;
      return;
    }
    fInfo.number = library ? library->NewPictureNumber() : 1;
    if (fInfo.name.IsEmpty()) {
      fInfo.name = Text(9, "Picture");
      fInfo.name.AppendUniChar(u'_').AppendLong(fInfo.number);
    }
    fInfo.width = sWORD(picture ? picture->GetWidth() : 100);
    fInfo.height = sWORD(picture ? picture->GetHeight() : 100);
    fInfo.split = 0;
    fInfo.lines = fInfo.columns = 1;
  }

  void DialogCreated(VQzDialog* d) override {
    for (const char* name : {"vLine", "vCol", "bPictArray", "vSizeH", "vSizeV", "vPictID", "bOK", "bCancel"})
      d->SetLongVariable(VString(name), 0);
    d->SetTextVariable(VString("vPictName"), fInfo.name);
  }

  void DialogOpened(VQzDialog* d) override {
    d->SetLongVariable(VString("vLine"), fInfo.lines);
    d->SetLongVariable(VString("vCol"), fInfo.columns);
    d->SetLongVariable(VString("bPictArray"), fInfo.split ? 1 : 0);
    ShowSizes(d);
    d->SetLongVariable(VString("vPictID"), fInfo.number);
    d->SetTextVariable(VString("vPictName"), fInfo.name);
    d->SetObjectEnabled(VString("vSizeH"), true, false);
    d->SetObjectEnabled(VString("vSizeV"), true, false);
    d->SetObjectEnabled(VString("vPictID"), true, fIsNew && !fReadOnly);
    if (fReadOnly)
      for (const char* name : {"vLine", "vCol", "vPictName", "bPictArray"}) d->SetObjectEnabled(VString(name), true, false);
  }

  void ObjectDataChanged(VQzDialog* d, VFormObject* object) override { Changed(d, NameOf(object), true); }

  void ObjectClicked(VQzDialog* d, sLONG, const VString& name) override {
    if (name.EqualToString(VString("bPictArray"), true)) {
      fInfo.split = d->GetLongVariable(name) ? 1 : 0;
      if (!fInfo.split) {
        fInfo.lines = fInfo.columns = 1;
        d->SetLongVariable(VString("vLine"), 1);
        d->SetLongVariable(VString("vCol"), 1);
      }
      d->SetObjectEnabled(VString("vLine"), true, fInfo.split && !fReadOnly);
      d->SetObjectEnabled(VString("vCol"), true, fInfo.split && !fReadOnly);
      ShowSizes(d);
    } else {
      Changed(d, name, false);
    }
  }

  bool CanAccept(VQzDialog* d) override {
    if (!fIsNew) return true;
    fInfo.number = d->GetLongVariable(VString("vPictID"));
    if (fLibrary && fLibrary->HasPicture(fInfo.number)) {
      VString message = Text(3, "The number ^ is already used by another picture.");
      VString number;
      number.AppendLong(fInfo.number);
      for (sLONG at = 1; at <= message.GetLength(); ++at)
        if (message[at - 1] == u'^') {
          message.Replace(number, at, 1);
          break;
        }
      ShowAlert(message, 0);
      return false;
    }
    return fInfo.number > 0;
  }

  void DialogAccepted(VQzDialog* d) override {
    fInfo.number = d->GetLongVariable(VString("vPictID"));
    d->GetTextVariable(VString("vPictName"), fInfo.name);
    fInfo.split = d->GetLongVariable(VString("bPictArray")) ? 1 : 0;
    fInfo.columns = sWORD(std::max<sLONG>(1, d->GetLongVariable(VString("vCol"))));
    fInfo.lines = sWORD(std::max<sLONG>(1, d->GetLongVariable(VString("vLine"))));
    const sLONG h = d->GetLongVariable(VString("vSizeH")), v = d->GetLongVariable(VString("vSizeV"));
    fInfo.width = sWORD(fInfo.split ? h * fInfo.columns : h);
    fInfo.height = sWORD(fInfo.split ? v * fInfo.lines : v);
  }

 private:
  void ShowSizes(VQzDialog* d) {
    d->SetLongVariable(VString("vSizeH"), fInfo.split ? PartSize(fInfo.width, fInfo.columns) : fInfo.width);
    d->SetLongVariable(VString("vSizeV"), fInfo.split ? PartSize(fInfo.height, fInfo.lines) : fInfo.height);
  }

  // A count of lines or columns: parts of no pixel are refused (the count before comes back) when
  // typed; a click only shows the sizes it gives.
  void Changed(VQzDialog* d, const VString& name, bool typed) {
    const bool lines = name.EqualToString(VString("vLine"), true), columns = name.EqualToString(VString("vCol"), true);
    if (lines || columns) {
      const sLONG n = d->GetLongVariable(name);
      const sLONG whole = lines ? fInfo.height : fInfo.width;
      const VString size(lines ? "vSizeV" : "vSizeH");
      sWORD& kept = lines ? fInfo.lines : fInfo.columns;
      if (n <= 0 || whole / n <= 0) {
        if (!typed) return;
        d->SetLongVariable(size, PartSize(whole, kept));
        d->SetLongVariable(name, kept);
        return;
      }
      d->SetLongVariable(size, whole / n);
      if (typed) kept = sWORD(n);
    } else if (name.EqualToString(VString("vPictID"), true)) {
      fInfo.number = d->GetLongVariable(name);
    } else if (name.EqualToString(VString("vSizeH"), true)) {
      fInfo.width = sWORD(d->GetLongVariable(name) * (fInfo.split ? d->GetLongVariable(VString("vCol")) : 1));
    } else if (name.EqualToString(VString("vSizeV"), true)) {
      fInfo.height = sWORD(d->GetLongVariable(name) * (fInfo.split ? d->GetLongVariable(VString("vLine")) : 1));
    }
  }

  PictureLibraryInfo& fInfo;
  VPictureLibrary* fLibrary;
  bool fIsNew;
  bool fReadOnly;
};

bool ShowNewPictureDialog(PictureLibraryInfo& outInfo, VPictureLibrary* library, const VPicture* picture,
                          const PictureLibraryInfo* existing, bool readOnly) {
  VDU_NewPicture delegate(outInfo, library, picture, existing, readOnly);
  VQzDialog* dialog = NewDialogFromForm(GetDialogDatabase(), VString("ice_NewPicture"), &delegate, false);
  if (!dialog) return false;
  dialog->OpenWindow(1, 0);
  dialog->RunModalLoop();
  const bool accepted = dialog->IsAccepted();
  dialog->Close();
  dialog->Release();
  return accepted;
}

// --- the page ---------------------------------------------------------------------------------

ToolKitPictureLibrary::ToolKitPictureLibrary(VQzDatabase* host) : fHost(host), fUUID(true) {
  if (VPictureLibrary* library = GetLibrary()) fShownStamp = library->GetStamp();
  gPage = this;
}

ToolKitPictureLibrary::~ToolKitPictureLibrary() {
  if (gPage == this) gPage = nullptr;
}

ToolKitPictureLibrary* ToolKitPictureLibrary::Get() { return gPage; }

VPictureLibrary* ToolKitPictureLibrary::GetLibrary() const {
  VQzPictureManager* manager = fHost ? fHost->GetPictureLibrary() : nullptr;
  return manager ? manager->GetPictureLibrary() : nullptr;
}

void ToolKitPictureLibrary::DialogCreated(VQzDialog* dialog) {
  fDialog = dialog;
  fNumbers.clear();
  fNames.clear();
  WriteArrays();
}

void ToolKitPictureLibrary::DialogOpened(VQzDialog* dialog) {
  fDialog = dialog;
  RefreshList();
}

void ToolKitPictureLibrary::DialogClosing(VQzDialog*) { fDialog = nullptr; }

void ToolKitPictureLibrary::WriteArrays() {
  if (!fDialog) return;
  VRefPtr<VDataSource_variable> ids = DialogVariable(fDialog, kIDs), names = DialogVariable(fDialog, kNames);
  VDataSource_array idArray(ids.Get()), nameArray(names.Get());
  idArray.EnsureArrayKind(VT_ARRAY_LONGINT, 0);
  nameArray.EnsureArrayKind(VT_ARRAY_TEXT, 0);
  idArray.DeleteElements(1, idArray.GetCount());
  nameArray.DeleteElements(1, nameArray.GetCount());
  for (size_t i = 0; i < fNumbers.size(); ++i) {
    idArray.AppendLong(fNumbers[i]);
    nameArray.AppendText(fNames[i]);
  }
  const auto at = std::find(fNumbers.begin(), fNumbers.end(), fSelection);
  const sWORD row = at == fNumbers.end() ? 0 : sWORD(at - fNumbers.begin() + 1);
  idArray.SetSelectedElement(row);
  nameArray.SetSelectedElement(row);
  // The arrays' stamps move only as the proxies hand them back: the list reloads them at the
  // refresh, not at some later idle turn after the page was drawn with the old rows.
  idArray.Commit();
  nameArray.Commit();
  fDialog->MarkVariablesChanged();
  fDialog->RefreshIfChanged();
}

void ToolKitPictureLibrary::RefreshList() {
  fNumbers.clear();
  fNames.clear();
  VPictureLibrary* library = GetLibrary();
  if (library) {
    library->CheckForChanges();
    for (const auto& [number, name] : library->GetPictures()) {
      fNumbers.push_back(number);
      fNames.push_back(name);
    }
    fShownStamp = library->GetStamp();
  }
  // The selection stays while its number is listed.
  sLONG keep = -1;
  if (std::find(fNumbers.begin(), fNumbers.end(), fSelection) != fNumbers.end())
    keep = fSelection;
  else if (!fNumbers.empty())
    keep = fNumbers.front();
  fSelection = keep;
  WriteArrays();
  SelectPicture(keep, true);
}

void ToolKitPictureLibrary::SelectPicture(sLONG number, bool preview) {
  if (number != -1 && std::find(fNumbers.begin(), fNumbers.end(), number) != fNumbers.end()) {
    fSelection = number;
    if (fDialog) {
      const sLONG row = sLONG(std::find(fNumbers.begin(), fNumbers.end(), number) - fNumbers.begin()) + 1;
      SetDialogLong(fDialog->GetRecord(), kIDs, row);
      SetDialogLong(fDialog->GetRecord(), kNames, row);
    }
  } else if (number == -1) {
    fSelection = -1;
  }
  if (preview) ShowPreview(fSelection);
}

void ToolKitPictureLibrary::ShowPreview(sLONG number) {
  VPicture picture;
  if (VPictureLibrary* library = GetLibrary(); library && number != -1) library->CopyPicture(number, picture);
  if (fDialog) fDialog->SetPictureVariable(kView, picture);
}

bool ToolKitPictureLibrary::GetPictureInfo(sLONG number, PictureLibraryInfo& out) const {
  out = PictureLibraryInfo();
  out.number = number;
  VPictureLibrary* library = GetLibrary();
  VPicture picture;
  if (!library || !library->HasPicture(number) || !library->CopyPicture(number, picture)) return false;
  library->GetPictureName(number, out.name);
  out.width = sWORD(picture.GetWidth());
  out.height = sWORD(picture.GetHeight());
  return true;
}

sLONG ToolKitPictureLibrary::StorePicture(PictureLibraryInfo& info, const VPicture& picture) {
  VPictureLibrary* library = GetLibrary();
  if (!library) return 1;
  sLONG number = info.number;
  if (library->SetPicture(number, info.name, picture, 0) != VE_OK) return 1;
  info.number = number;
  fSelection = number;
  RefreshList();
  return 1;
}

void ToolKitPictureLibrary::AddPictureFromInfo(PictureLibraryInfo& info, const VPicture& picture) {
  info.name = picture.GetSourceFileName();
  if (ShowNewPictureDialog(info, GetLibrary(), &picture, nullptr, false)) StorePicture(info, picture);
}

sLONG ToolKitPictureLibrary::NewPictureFromFile() {
  VRefPtr<VFile> file = VRefPtr<VFile>::Adopt(ChoosePictureFileToOpen(nullptr));
  if (!file) return 1;
  VPicture picture;
  if (picture.FromVFile(*file) != VE_OK || picture.IsEmpty()) return 1;
  PictureLibraryInfo info;
  AddPictureFromInfo(info, picture);
  return 1;
}

void ToolKitPictureLibrary::EditProperties(sLONG number) {
  VPictureLibrary* library = GetLibrary();
  PictureLibraryInfo old, edited;
  if (number == -1 || !library || !GetPictureInfo(number, old)) return;
  // Another user editing the picture: it is shown, not changed.
  VRefPtr<VQzUserLock> lock = VRefPtr<VQzUserLock>::Adopt(library->LockPicture(number, nullptr));
  if (!ShowNewPictureDialog(edited, library, nullptr, &old, !lock) || !lock) return;
  if (!edited.name.EqualToStringRaw(old.name) && library->RenamePicture(number, edited.name, true) == VE_OK) {
    const auto at = std::find(fNumbers.begin(), fNumbers.end(), number);
    if (at != fNumbers.end()) fNames[size_t(at - fNumbers.begin())] = edited.name;
    WriteArrays();
  }
}

sLONG ToolKitPictureLibrary::DeletePicture(sLONG number) {
  VPictureLibrary* library = GetLibrary();
  const auto at = std::find(fNumbers.begin(), fNumbers.end(), number);
  if (!library || at == fNumbers.end() || !library->HasPicture(number)) return 1;
  if (!AskAreYouSure(VString("DelSelectedPicture"), 0)) return 1;
  if (library->RemovePicture(number) != VE_OK) return 1;
  const size_t row = size_t(at - fNumbers.begin());
  fNumbers.erase(fNumbers.begin() + std::ptrdiff_t(row));
  fNames.erase(fNames.begin() + std::ptrdiff_t(row));
  // The row that takes the deleted one's place, the last when it was the last.
  fSelection = fNumbers.empty() ? -1 : fNumbers[std::min(row, fNumbers.size() - 1)];
  fShownStamp = library->GetStamp();
  WriteArrays();
  SelectPicture(fSelection, true);
  return 1;
}

sLONG ToolKitPictureLibrary::ReplaceFromFile(sLONG number) {
  VPictureLibrary* library = GetLibrary();
  if (number == -1 || !library || !library->HasPicture(number)) return 0;
  VRefPtr<VFile> file = VRefPtr<VFile>::Adopt(ChoosePictureFileToOpen(nullptr));
  VPicture picture;
  if (!file || picture.FromVFile(*file) != VE_OK || picture.IsEmpty()) return 0;
  DropPicture(number, picture, false);
  return 0;
}

sLONG ToolKitPictureLibrary::CopyPicture(sLONG number) {
  VPictureLibrary* library = GetLibrary();
  std::unique_ptr<VQzPictureProxy> proxy(library && library->HasPicture(number) ? library->NewPictureProxy(number) : nullptr);
  if (!proxy) return 0;
  VScrap* scrap = VScrap::GetPublicScrap();
  scrap->Clear();
  PutPictureProxyOnScrap(*proxy, *scrap, VString(), true);  // the library of the host database
  const VUUIDBuffer& uuid = fUUID.GetBuffer();
  scrap->PutData(VScrapKindManager::Get()->GetCode(VString(kPictureLibraryPageScrapKind)), uuid.data(), uuid.size());
  return 0;
}

bool ToolKitPictureLibrary::IsOwnScrap(const std::vector<uBYTE>& bytes) const {
  const VUUIDBuffer& uuid = fUUID.GetBuffer();
  return bytes.size() == uuid.size() && std::equal(bytes.begin(), bytes.end(), uuid.begin());
}

void ToolKitPictureLibrary::DropPicture(sLONG target, const VPicture& picture, bool fromPage) {
  VPictureLibrary* library = GetLibrary();
  if (fromPage || picture.IsEmpty() || !library) return;
  if (target == -1) {
    PictureLibraryInfo info;
    AddPictureFromInfo(info, picture);
    return;
  }
  if (!library->HasPicture(target) || library->ReplacePictureData(target, picture) != VE_OK) return;
  fSelection = target;
  ShowPreview(target);
}

void ToolKitPictureLibrary::DropScrap(sLONG target, const VScrap& scrap) {
  std::vector<uint8_t> mark;
  const bool fromPage =
      scrap.GetData(VScrapKindManager::Get()->GetCode(VString(kPictureLibraryPageScrapKind)), mark) && IsOwnScrap(mark);
  if (fromPage || !fHost) return;
  std::unique_ptr<VQzPictureProxy> proxy(NewPictureProxyFromPasteboard(scrap, fHost->GetPictureLibrary()));
  if (proxy) DropPicture(target, proxy->GetPicture(), false);
}

void ToolKitPictureLibrary::ObjectSelectionChanged(VQzDialog* dialog, VFormObject*) {
  const sLONG row = GetDialogLong(dialog->GetRecord(), kIDs);
  if (row >= 1 && size_t(row) <= fNumbers.size()) SelectPicture(fNumbers[size_t(row) - 1], true);
}

void ToolKitPictureLibrary::ObjectClicked(VQzDialog* dialog, sLONG, const VString& name) {
  fDialog = dialog;
  // The row chosen in the list is the selection the buttons act on.
  ObjectSelectionChanged(dialog, nullptr);
  struct Operation {
    const char* button;
    void (*run)(ToolKitPictureLibrary&, sLONG);
  };
  static const Operation kOperations[] = {
      {"bNew", [](ToolKitPictureLibrary& p, sLONG) { p.NewPictureFromFile(); }},
      {"bProperties", [](ToolKitPictureLibrary& p, sLONG n) { p.EditProperties(n); }},
      {"bOpen", [](ToolKitPictureLibrary& p, sLONG n) { p.ReplaceFromFile(n); }},
      {"bDelete", [](ToolKitPictureLibrary& p, sLONG n) { p.DeletePicture(n); }},
      {"bCopy", [](ToolKitPictureLibrary& p, sLONG n) { p.CopyPicture(n); }},
      {"pict.list", [](ToolKitPictureLibrary&, sLONG) {}},
      {"BAT_PICTLIB_ID", [](ToolKitPictureLibrary&, sLONG) {}},
  };
  for (const Operation& op : kOperations)
    if (name.EqualToString(VString(op.button), true)) {
      op.run(*this, fSelection);
      return;
    }
}

bool ShowPictureLibraryPage(VQzDatabase* host) {
  if (ToolKitPictureLibrary::Get() || !host) return false;
  ToolKitPictureLibrary page(host);
  if (!page.GetLibrary()) return false;
  VQzDialog* dialog = NewDialogFromForm(GetDialogDatabase(), VString("PictureLibrary"), &page, false);
  if (!dialog) return false;
  dialog->OpenWindow(0, 0);
  dialog->RunModalLoop();
  dialog->Close();
  dialog->Release();
  return true;
}
