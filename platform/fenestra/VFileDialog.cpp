#include "platform/fenestra/VFileDialog.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>

#include "platform/fenestra/VApplication.h"
#include "platform/fenestra/VDialogControls.h"
#include "platform/fundus/VFile.h"
#include "platform/fundus/VFolder.h"

namespace nexa {

namespace {

constexpr GReal kWidth = 460;
constexpr GReal kMargin = 16;
constexpr GReal kListHeight = 2 + 12 * VItemList::kRowHeight;
constexpr GReal kButtonWidth = 84, kButtonHeight = 26, kEntryHeight = 24;

std::string Lower(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return char(std::tolower(c)); });
  return text;
}

bool FolderExists(const VFilePath& path) {
  VRefPtr<VFolder> folder = VRefPtr<VFolder>::Adopt(new VFolder(path));
  return folder->Exists();
}

bool FileExists(const VFilePath& path) {
  VRefPtr<VFile> file = VRefPtr<VFile>::Adopt(new VFile(path));
  return file->Exists();
}

// The home folder when nothing better is known.
VFilePath StartFolder(const VFilePath& given) {
  if (!given.IsEmpty() && FolderExists(given.ToFolder())) return given.ToFolder();
  const char* home = std::getenv("HOME");
  VFilePath path = VFilePath(VString(home && *home ? home : "/")).ToFolder();
  return FolderExists(path) ? path : VFilePath(VString("/"));
}

}  // namespace

struct VFileDialog::Controls {
  VWindow window;
  VRefPtr<VStaticText> folder;
  VRefPtr<VItemList> files;
  VRefPtr<VDialogEntry> name;
};

VFileDialog::VFileDialog(bool save) : fSave(save) {}
VFileDialog::~VFileDialog() = default;

void VFileDialog::SetFileTypes(const std::vector<std::string>& extensions) {
  fTypes.clear();
  for (const std::string& e : extensions) {
    const size_t start = e.find_first_not_of(" .*");
    if (start != std::string::npos) fTypes.push_back(Lower(e.substr(start)));
  }
}

bool VFileDialog::Listed(const VFilePath& path) const {
  if (fTypes.empty()) return true;
  VString extension;
  path.GetExtension(extension);
  return std::find(fTypes.begin(), fTypes.end(), Lower(extension.ToUTF8())) != fTypes.end();
}

void VFileDialog::Browse(const VFilePath& folderPath) {
  fFolder = folderPath.ToFolder();
  fListed.clear();
  std::vector<VString> rows;
  if (!fFolder.GetParent().IsEmpty()) {
    fListed.push_back(fFolder.GetParent());
    rows.emplace_back("..");
  }
  std::vector<VFilePath> files, folders;
  VRefPtr<VFolder> folder = VRefPtr<VFolder>::Adopt(new VFolder(fFolder));
  folder->GetContents(&files, &folders);
  for (const VFilePath& f : folders) {
    VString name;
    f.GetName(name);
    fListed.push_back(f);
    name += VString("/");
    rows.push_back(name);
  }
  if (!(fFlags & kFileDialogChooseFolder)) {
    for (const VFilePath& f : files) {
      if (!Listed(f)) continue;
      VString name;
      f.GetName(name);
      fListed.push_back(f);
      rows.push_back(name);
    }
  }
  if (!fControls) return;
  fControls->folder->SetText(fFolder.GetPath());
  fControls->files->SetItems(rows);
}

namespace {

// The names of an entry that holds several in double quotes; none when it holds no quote.
std::vector<std::string> QuotedNames(const std::string& typed) {
  std::vector<std::string> names;
  size_t at = typed.find('"');
  while (at != std::string::npos) {
    const size_t end = typed.find('"', at + 1);
    if (end == std::string::npos) break;
    if (end > at + 1) names.push_back(typed.substr(at + 1, end - at - 1));
    at = typed.find('"', end + 1);
  }
  return names;
}

}  // namespace

void VFileDialog::Accept() {
  Controls& c = *fControls;
  const VString typed = c.name->GetText();
  if ((fFlags & kFileDialogMultiple) && !fSave) {
    const std::vector<std::string> names = QuotedNames(typed.ToUTF8());
    if (!names.empty()) {
      std::vector<VFilePath> chosen;
      for (const std::string& name : names) {
        // Each is a file of the folder shown: a name that reaches into another folder would be
        // answered beside the first one's folder, a file that was not chosen.
        if (name.find('/') != std::string::npos || name == "." || name == "..") return;
        VFilePath path;
        if (!path.FromRelativePath(fFolder, VString(name.c_str())) || !FileExists(path.ToFile())) return;
        chosen.push_back(path.ToFile());
      }
      fChosenAll = chosen;
      fChosen = chosen.front();
      fDone = true;
      return;
    }
  }
  const sLONG selected = c.files->GetSelected();
  VFilePath path;
  if (!typed.IsEmpty()) {
    // A full path is taken as it is, a name in the folder shown.
    if (typed.ToUTF8()[0] == '/')
      path = VFilePath(typed);
    else if (!path.FromRelativePath(fFolder, typed))
      return;
  } else if (selected >= 0) {
    path = fListed[size_t(selected)];
  } else {
    path = fFolder;
  }
  const bool isFolder = FolderExists(path.ToFolder());
  const bool up = typed.IsEmpty() && selected >= 0 && c.files->GetItems()[size_t(selected)] == VString("..");
  if (fFlags & kFileDialogChooseFolder) {
    if (up) {
      Browse(path);
    } else if (isFolder) {
      fChosen = path.ToFolder();
      fDone = true;
    }
    return;
  }
  if (isFolder) {
    c.name->SetText(VString());
    Browse(path);
    return;
  }
  path = path.ToFile();
  // An open dialog wants an existing file unless any path will do; a save dialog a folder that is there.
  if (!fSave && !(fFlags & kFileDialogAnyPath) && !FileExists(path)) return;
  if (fSave && !FolderExists(path.GetParent())) return;
  fChosen = path;
  fChosenAll = {path};
  fDone = true;
}

bool VFileDialog::Run(VFilePath& outPath) {
  outPath = VFilePath();
  fChosen = VFilePath();
  fChosenAll.clear();
  fExtraPressed = false;
  fDone = false;
  bool cancelled = false;
  const GReal inner = kWidth - 2 * kMargin;
  VRefPtr<VDialogContentView> content = VRefPtr<VDialogContentView>::Adopt(new VDialogContentView());
  content->SetBackgroundColor(VColor(246, 246, 246));
  Controls controls;
  GReal y = kMargin;
  if (!fMessage.IsEmpty()) {
    const GReal h = VStaticText::MeasureHeight(fMessage, inner) + 2;
    auto message = VRefPtr<VStaticText>::Adopt(new VStaticText(VRect(kMargin, y, inner, h), fMessage));
    message->SetName(VString("message"));
    content->AddChild(message.Get());
    y += h + 8;
  }
  controls.folder = VRefPtr<VStaticText>::Adopt(new VStaticText(VRect(kMargin, y, inner, 18), VString()));
  controls.folder->SetName(VString("folder"));
  content->AddChild(controls.folder.Get());
  y += 22;
  controls.files = VRefPtr<VItemList>::Adopt(new VItemList(VRect(kMargin, y, inner, kListHeight)));
  controls.files->SetName(VString("files"));
  content->AddChild(controls.files.Get());
  y += kListHeight + 10;
  controls.name = VRefPtr<VDialogEntry>::Adopt(new VDialogEntry(VRect(kMargin, y, inner, kEntryHeight), fDefaultName));
  controls.name->SetName(VString("name"));
  content->AddChild(controls.name.Get());
  y += kEntryHeight + 14;
  auto cancel = [&] {
    cancelled = true;
    fDone = true;
  };
  auto ok = VRefPtr<VPushButton>::Adopt(new VPushButton(VRect(kWidth - kMargin - kButtonWidth, y, kButtonWidth, kButtonHeight),
                                                        VString(fSave ? "Save" : fFlags & kFileDialogChooseFolder ? "Choose" : "Open"),
                                                        true, [this] { Accept(); }));
  ok->SetName(VString("bOK"));
  auto no = VRefPtr<VPushButton>::Adopt(new VPushButton(
      VRect(kWidth - kMargin - 2 * kButtonWidth - 10, y, kButtonWidth, kButtonHeight), VString("Cancel"), false, cancel));
  no->SetName(VString("bCancel"));
  content->AddChild(ok.Get());
  content->AddChild(no.Get());
  if (!fExtraLabel.IsEmpty()) {
    auto extra = VRefPtr<VPushButton>::Adopt(
        new VPushButton(VRect(kMargin, y, kButtonWidth, kButtonHeight), fExtraLabel, false, [this, cancel] {
          fExtraPressed = true;
          cancel();
        }));
    extra->SetName(VString("bExtra"));
    content->AddChild(extra.Get());
  }
  content->fAccept = [this] { Accept(); };
  content->fCancel = cancel;
  content->fFocusOrder = {controls.name.Get(), controls.files.Get(), ok.Get(), no.Get()};
  // A row picked puts its name in the entry (folders open on a double click).
  controls.files->SetOnSelect([this, &controls](sLONG index) {
    if (index < 0) return;
    const VFilePath& path = fListed[size_t(index)];
    VString name;
    if (!path.IsFolder() || (fFlags & kFileDialogChooseFolder)) path.GetName(name);
    if (controls.files->GetItems()[size_t(index)] == VString("..")) name = VString();
    controls.name->SetText(name);
    controls.name->Select(0, name.GetLength());
  });
  controls.files->SetOnOpen([this, &controls](sLONG index) {
    const VFilePath path = fListed[size_t(index)];
    if (path.IsFolder()) {
      controls.name->SetText(VString());
      Browse(path);
    } else {
      Accept();
    }
  });
  const GReal height = y + kButtonHeight + kMargin;
  const VString title(fSave ? "Save" : fFlags & kFileDialogChooseFolder ? "Choose a folder" : "Open");
  controls.window = CreateCenteredDialog(kWidth, height, title);
  if (controls.window.IsNull()) return false;
  fControls = &controls;
  Browse(StartFolder(fFolder));
  VWindow window = controls.window;
  window.AttachContentView(content.Get());
  window.SetCloseHandler([&](VWindow&) { cancel(); });
  window.Show();
  controls.name->TakeFocus();
  window.Update();
  VApplication::RunModalWhileSomeoneActs([&] { return fDone || window.IsNull(); });
  fControls = nullptr;
  window.Close();
  if (cancelled || !fDone || fChosen.IsEmpty()) return false;
  outPath = fChosen;
  return true;
}

VFile* VFileDialog::RunAndRetainFile() {
  VFilePath path;
  if (!Run(path) || path.IsFolder()) return nullptr;
  return new VFile(path);
}

}  // namespace nexa
