#pragma once
// The picture library editor: a window on the internal dialog form "PictureLibrary" that lists the
// host database's pictures by number and name ("pict.list" over the arrays "BAT_PICTLIB_ID" and
// "BAT_PICTLIB_NAME"), previews the selected one in "BAT_PICTLIB_VIEW", and adds pictures from
// files, edits a picture's number, name and split, replaces its data, deletes and copies it. The
// properties of a picture are asked in the modal form "ice_NewPicture".
//
// The buttons of the page form: "bNew", "bProperties", "bOpen" (replace from a file), "bDelete",
// "bCopy"; a click on the list selects. Pictures come in by drop too (DropPicture).
#include <vector>

#include "platform/fundus/VString.h"
#include "platform/fundus/VUUID.h"
#include "ui/dialogs/IQzDialogDelegate.h"

class VPictureLibrary;
class VQzDatabase;
class VQzDialog;
namespace nexa {
class VPicture;
class VScrap;
}

// What the properties dialog shows and gives back.
struct PictureLibraryInfo {
  nexa::VString name;
  nexa::sLONG number = 0;
  nexa::sWORD width = 0, height = 0;  // pixels
  nexa::uBYTE split = 0;
  nexa::sWORD lines = 1, columns = 1;
};

class ToolKitPictureLibrary final : public IQzDialogDelegate {
 public:
  explicit ToolKitPictureLibrary(VQzDatabase* host);
  ~ToolKitPictureLibrary();
  ToolKitPictureLibrary(const ToolKitPictureLibrary&) = delete;
  ToolKitPictureLibrary& operator=(const ToolKitPictureLibrary&) = delete;
  // The one page shown, or null.
  static ToolKitPictureLibrary* Get();

  void DialogCreated(VQzDialog* dialog) override;
  void DialogOpened(VQzDialog* dialog) override;
  void DialogClosing(VQzDialog* dialog) override;
  void ObjectClicked(VQzDialog* dialog, nexa::sLONG number, const nexa::VString& name) override;
  void ObjectSelectionChanged(VQzDialog* dialog, VFormObject* object) override;

  void RefreshList();
  // A number of the list becomes the selection (-1: none), shown when asked.
  void SelectPicture(nexa::sLONG number, bool preview);
  void ShowPreview(nexa::sLONG number);
  bool GetPictureInfo(nexa::sLONG number, PictureLibraryInfo& out) const;
  // Stores under the info's number (the one given is written back); 1.
  nexa::sLONG StorePicture(PictureLibraryInfo& info, const nexa::VPicture& picture);

  // The page's operations, each on a picture number.
  nexa::sLONG NewPictureFromFile();
  void EditProperties(nexa::sLONG number);
  nexa::sLONG DeletePicture(nexa::sLONG number);
  nexa::sLONG ReplaceFromFile(nexa::sLONG number);
  nexa::sLONG CopyPicture(nexa::sLONG number);
  // A dropped picture: on the empty area (-1) a new picture, on a number its new data. A scrap
  // written by this page (fromPage) is ignored.
  void DropPicture(nexa::sLONG target, const nexa::VPicture& picture, bool fromPage);
  // A drop's scrap: its proxy's picture, or the picture it carries; a scrap of this page is ignored.
  void DropScrap(nexa::sLONG target, const nexa::VScrap& scrap);
  // Whether scrap bytes under the page kind (kPictureLibraryPageScrapKind) are this page's.
  bool IsOwnScrap(const std::vector<nexa::uBYTE>& bytes) const;

  nexa::sLONG GetSelection() const { return fSelection; }
  std::vector<nexa::sLONG> GetListedNumbers() const { return fNumbers; }
  VPictureLibrary* GetLibrary() const;

 private:
  void WriteArrays();
  void AddPictureFromInfo(PictureLibraryInfo& info, const nexa::VPicture& picture);

  VQzDatabase* fHost;
  VQzDialog* fDialog = nullptr;  // while shown
  std::vector<nexa::sLONG> fNumbers;
  std::vector<nexa::VString> fNames;
  nexa::sLONG fSelection = -1;
  nexa::uLONG fShownStamp = 0;
  nexa::VUUID fUUID;
};

// The modal properties dialog; true unless cancelled. Without existing info the picture is new:
// the next free number, a default name, the picture's size.
bool ShowNewPictureDialog(PictureLibraryInfo& outInfo, VPictureLibrary* library, const nexa::VPicture* picture,
                          const PictureLibraryInfo* existing, bool readOnly);

// The page on the host database's library, run until the user closes it; false when it cannot show.
bool ShowPictureLibraryPage(VQzDatabase* host);
