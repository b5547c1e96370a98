#pragma once
// What the standard file dialogs offer: named filters of toolbox file types (the system's type
// map gives their extensions), the filter chosen, an optional extra push button and the
// options read from the 'FGET' and 'FPUT' resources; and the three dialogs that take them.
#include <string>
#include <vector>

#include "legacy/toolbox/strings/VUniString.h"

namespace oldbox {

class VFile;
class VFolder;
class VResourceFile;

class VFileFilter : public VObject {
 public:
  VFileFilter() = default;
  // A type not 0 is added when the type map knows it; mainType is the type in any case.
  VFileFilter(const VString& name, uLONG type, sLONG extra);
  VFileFilter(const char* name, uLONG type, sLONG extra);
  // Only types the map knows; the first added becomes mainType when it is 0.
  void AddFileType(uLONG type, sLONG extra);
  virtual void Changed() {}

  const VString& GetName() const { return fName; }
  const std::vector<uLONG>& GetTypes() const { return fTypes; }
  const std::vector<sLONG>& GetExtras() const { return fExtras; }
  uLONG GetMainType() const { return fMainType; }
  void SetMainType(uLONG type) { fMainType = type; }
  // Types the map does not know, taken as they are (a temporary type registered by the caller).
  void AddTypeUnchecked(uLONG type, sLONG extra);

 private:
  VStr<80> fName;
  std::vector<uLONG> fTypes;
  std::vector<sLONG> fExtras;
  uLONG fMainType = 0;
};

class VFileDialogFilter : public VObject {
 public:
  VFileDialogFilter() = default;
  ~VFileDialogFilter() override;
  VFileDialogFilter(const VFileDialogFilter&) = delete;
  VFileDialogFilter& operator=(const VFileDialogFilter&) = delete;

  // Adopts the filter.
  void AddFilter(VFileFilter* filter);
  sLONG CountFilters() const { return sLONG(fFilters.size()); }
  // 1-based; null outside.
  VFileFilter* GetFilter(sLONG index) const;
  // The filter at currentFilter, at defaultFilter while none was chosen.
  VFileFilter* GetCurrentFilter() const;
  void SelectFilterForType(uLONG type);
  uLONG GetChosenMainType() const;
  uLONG GetChosenFirstType() const;
  sLONG GetChosenFirstExtra() const;

  void SetCustomButtonLabels(const VString& label1, const VString& label2);
  bool GetCustomButtonLabel(sLONG which, VString& out) const;
  bool WasCustomButtonPressed() const { return fCustomButtonPressed != 0; }
  void SetCustomButtonPressed(sWORD value) { fCustomButtonPressed = value; }
  void AddAllowedType(uLONG type) { fAllowedTypes.push_back(type); }
  bool IsTypeAllowed(uLONG type) const;
  bool HasAllowedTypes() const { return fAcceptsAnyType || !fAllowedTypes.empty(); }

  void SetTitle(const VString& title) { fTitle.AssignValue(title); }
  const VString& GetTitle() const { return fTitle; }
  void SetInitialName(const VString& name) { fInitialName.AssignValue(name); }
  const VString& GetInitialName() const { return fInitialName; }
  void SetInitialFolder(const std::string& folder) { fInitialFolder = folder; }
  const std::string& GetInitialFolder() const { return fInitialFolder; }
  void GetValues(sWORD& a, sWORD& b) const { a = fValueA, b = fValueB; }
  void SetValues(sWORD a, sWORD b) { fValueA = a, fValueB = b; }
  sWORD GetDefaultFilter() const { return fDefaultFilter; }
  void SetDefaultFilter(sWORD index) { fDefaultFilter = index; }
  sWORD GetCurrentFilterIndex() const { return fCurrentFilter; }
  void SetCurrentFilterIndex(sWORD index) { fCurrentFilter = index; }
  void SetMultipleSelection(bool flag) { fMultipleSelection = flag; }
  bool IsMultipleSelection() const { return fMultipleSelection; }
  void SetKeepShortcuts(bool flag) { fKeepShortcuts = flag; }
  bool KeepsShortcuts() const { return fKeepShortcuts; }
  void SetAcceptsAnyType(bool flag) { fAcceptsAnyType = flag; }

  // The dialogs' filter list: for each filter its name, " (", the pattern, ")", a zero, the
  // pattern, a zero; a last zero after them. Save patterns name the first type's extension,
  // open patterns every type's.
  std::string BuildFilterString(bool save) const;
  // The extension of a type as the map keeps it (upper case, no dot), empty for none.
  static std::string ExtensionText(uLONG type);

 protected:
  // The resource's header and filters ('FGET' records when get, 'FPUT' when not); a missing
  // resource leaves the filter empty.
  void ReadResource(VResourceFile* file, uLONG resourceType, sWORD id, bool forced, bool get);
  // A type registered for an extension or a Mac type the map does not know, unregistered with
  // the filter.
  uLONG TemporaryTypeForExtension(uLONG extension);

  sWORD fValueA = -1, fValueB = -1;
  VStr<255> fTitle;
  VStr<255> fSecondString;
  VStr<255> fInitialName;
  std::vector<VFileFilter*> fFilters;
  std::vector<uLONG> fAllowedTypes;
  sWORD fDefaultFilter = 1;
  sWORD fCurrentFilter = 0;
  sWORD fCustomButtonPressed = 0;
  VStr<80>* fButtonLabel1 = nullptr;
  VStr<80>* fButtonLabel2 = nullptr;
  std::string fInitialFolder;
  bool fOptA = false, fAcceptsAnyType = false, fOptC = false, fOptD = false, fKeepShortcuts = false;
  bool fOptF = false, fOptG = false, fMultipleSelection = false, fOptI = true, fForced = false, fOptK = false;
  std::vector<uLONG> fTemporaryTypes;
};

class VGetFileDialogFilter : public VFileDialogFilter {
 public:
  VGetFileDialogFilter() = default;
  VGetFileDialogFilter(VResourceFile* file, sWORD id, bool forced) { ReadResource(file, 0x46474554, id, forced, true); }
};

class VPutFileDialogFilter : public VFileDialogFilter {
 public:
  VPutFileDialogFilter() = default;
  VPutFileDialogFilter(VResourceFile* file, sWORD id, bool forced) { ReadResource(file, 0x46505554, id, forced, false); }
};

// A new file for the name chosen to save to, null when cancelled.
VFile* PutFileDialog(const VString& name, VPutFileDialogFilter& filter);
// A new file for the (first) file chosen, null when cancelled; with a list, every file chosen
// is appended to it (the list owns them).
VFile* GetFileDialog(VGetFileDialogFilter& filter, std::vector<VFile*>* files);
// A new folder, null without a prompt or when cancelled.
VFolder* FolderDialog(const VString& prompt);

}  // namespace oldbox
