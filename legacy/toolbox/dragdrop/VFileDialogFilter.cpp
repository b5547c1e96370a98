#include "legacy/toolbox/dragdrop/VFileDialogFilter.h"

#include <algorithm>
#include <cctype>
#include <cstring>

#include "legacy/toolbox/core/VMemoryMgr.h"
#include "legacy/toolbox/files/VFile.h"
#include "legacy/toolbox/files/VFolder.h"
#include "legacy/toolbox/resources/VResourceFile.h"
#include "legacy/toolbox/system/VSystem.h"
#include "legacy/toolbox/strings/VStringUtf8.h"
#include "platform/vuzorere/FileDialogs.h"

namespace oldbox {

namespace {

constexpr uLONG kAnyType = 0x3F3F3F3F;  // '????'
constexpr uLONG kGripType = 0x67726970;  // 'grip'
constexpr size_t kFileBufferSize = 2048;

void SetFromUtf8(VString& s, const std::string& text) {
  s.FromBlockInCharSet(text.data(), 0, sLONG(text.size()), kCharSetUTF8, nullptr);
}

std::string Upper(std::string s) {
  for (char& c : s) c = char(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

std::string Lower(std::string s) {
  for (char& c : s) c = char(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

bool EndsWith(const std::string& s, const std::string& end) {
  return s.size() >= end.size() && s.compare(s.size() - end.size(), end.size(), end) == 0;
}

// Big-endian fields of a resource, read only within its bytes.
struct Reader {
  const uBYTE* p;
  size_t size;
  bool Has(size_t at, size_t n) const { return at + n <= size; }
  sLONG Word(size_t at) const { return Has(at, 2) ? sLONG(sWORD(p[at] << 8 | p[at + 1])) : 0; }
  uLONG Long(size_t at) const {
    return Has(at, 4) ? uLONG(p[at]) << 24 | uLONG(p[at + 1]) << 16 | uLONG(p[at + 2]) << 8 | p[at + 3] : 0;
  }
  void PString(size_t at, size_t field, VString& out) const {
    out.Clear();
    if (!Has(at, field)) return;
    const size_t n = std::min<size_t>(p[at], field - 1);
    out.FromBlockInCharSet(p + at + 1, 0, sLONG(n), kCharSetMac, nullptr);
  }
};

}  // namespace

// ---- VFileFilter

VFileFilter::VFileFilter(const VString& name, uLONG type, sLONG extra) {
  fName.AssignValue(name);
  if (type != 0) AddFileType(type, extra);
  fMainType = type;
}

VFileFilter::VFileFilter(const char* name, uLONG type, sLONG extra) {
  fName.SetCString(name ? name : "", kCharSetMac);
  if (type != 0) AddFileType(type, extra);
  fMainType = type;
}

void VFileFilter::AddFileType(uLONG type, sLONG extra) {
  if (!VSystem::Get().IsKnownType(type) && type != kAnyType) return;
  AddTypeUnchecked(type, extra);
}

void VFileFilter::AddTypeUnchecked(uLONG type, sLONG extra) {
  fTypes.push_back(type);
  fExtras.push_back(extra);
  if (fMainType == 0) fMainType = type;
}

// ---- VFileDialogFilter

VFileDialogFilter::~VFileDialogFilter() {
  for (VFileFilter* f : fFilters) delete f;
  delete fButtonLabel1;
  delete fButtonLabel2;
  for (uLONG type : fTemporaryTypes) VSystem::Get().RemoveFileTypeMapping(type);
}

void VFileDialogFilter::AddFilter(VFileFilter* filter) {
  if (filter) fFilters.push_back(filter);
}

VFileFilter* VFileDialogFilter::GetFilter(sLONG index) const {
  return index >= 1 && index <= CountFilters() ? fFilters[size_t(index - 1)] : nullptr;
}

VFileFilter* VFileDialogFilter::GetCurrentFilter() const {
  return GetFilter(fCurrentFilter != 0 ? fCurrentFilter : fDefaultFilter);
}

void VFileDialogFilter::SelectFilterForType(uLONG type) {
  auto holds = [&](const VFileFilter* f) {
    return std::find(f->GetTypes().begin(), f->GetTypes().end(), type) != f->GetTypes().end();
  };
  if (VFileFilter* current = GetCurrentFilter(); current && fCurrentFilter != 0 && holds(current)) return;
  for (sLONG i = 1; i <= CountFilters(); ++i) {
    const VFileFilter* f = GetFilter(i);
    if (f->GetTypes().size() == 1 && f->GetTypes()[0] == type) return void(fCurrentFilter = sWORD(i));
  }
  for (sLONG i = 1; i <= CountFilters(); ++i) {
    const VFileFilter* f = GetFilter(i);
    if (!f->GetExtras().empty() && f->GetExtras()[0] != 0 && f->GetTypes()[0] == type) return void(fCurrentFilter = sWORD(i));
  }
  for (sLONG i = 1; i <= CountFilters(); ++i)
    if (holds(GetFilter(i))) return void(fCurrentFilter = sWORD(i));
  fCurrentFilter = 0;
}

uLONG VFileDialogFilter::GetChosenMainType() const {
  const VFileFilter* f = GetCurrentFilter();
  return f ? f->GetMainType() : 0;
}

uLONG VFileDialogFilter::GetChosenFirstType() const {
  const VFileFilter* f = GetCurrentFilter();
  return f && !f->GetTypes().empty() ? f->GetTypes()[0] : 0;
}

sLONG VFileDialogFilter::GetChosenFirstExtra() const {
  const VFileFilter* f = GetCurrentFilter();
  return f && !f->GetExtras().empty() ? f->GetExtras()[0] : 0;
}

void VFileDialogFilter::SetCustomButtonLabels(const VString& label1, const VString& label2) {
  delete fButtonLabel1;
  delete fButtonLabel2;
  fButtonLabel1 = fButtonLabel2 = nullptr;
  if (label1.GetLength() > 0) (fButtonLabel1 = new VStr<80>)->AssignValue(label1);
  if (label2.GetLength() > 0) (fButtonLabel2 = new VStr<80>)->AssignValue(label2);
}

bool VFileDialogFilter::GetCustomButtonLabel(sLONG which, VString& out) const {
  const VStr<80>* label = which == 1 ? fButtonLabel1 : which == 2 ? fButtonLabel2 : nullptr;
  if (!label) return false;
  out.AssignValue(*label);
  return true;
}

bool VFileDialogFilter::IsTypeAllowed(uLONG type) const {
  return fAcceptsAnyType || std::find(fAllowedTypes.begin(), fAllowedTypes.end(), type) != fAllowedTypes.end();
}

std::string VFileDialogFilter::ExtensionText(uLONG type) {
  const uLONG code = VSystem::Get().TypeToExtension(type);
  if (code == 0 || code == kAnyType) return std::string();
  std::string out;
  for (int shift = 24; shift >= 0; shift -= 8) {
    const char c = char(code >> shift);
    if (uBYTE(c) <= ' ') break;
    out += c;
  }
  return out;
}

std::string VFileDialogFilter::BuildFilterString(bool save) const {
  std::string out;
  for (const VFileFilter* f : fFilters) {
    std::string pattern;
    const std::vector<uLONG>& types = f->GetTypes();
    if (save) {
      const std::string ext = types.empty() ? std::string() : ExtensionText(types[0]);
      pattern = ext.empty() ? "*.*" : "*." + ext;
    } else if (types.size() == 1 && types[0] == kAnyType) {
      pattern = "*.*";
    } else {
      for (uLONG type : types) {
        const std::string ext = ExtensionText(type);
        if (ext.empty()) continue;
        if (!pattern.empty()) pattern += ';';
        pattern += "*." + ext;
      }
      if (pattern.empty()) pattern = "*.*";
    }
    pattern = Lower(pattern);
    out += ToUtf8String(f->GetName()) + " (" + pattern + ")";
    out += '\0';
    out += pattern;
    out += '\0';
  }
  out += '\0';
  return out;
}

uLONG VFileDialogFilter::TemporaryTypeForExtension(uLONG extension) {
  const uLONG type = VSystem::Get().AddTypeForExtension(extension);
  if (type) fTemporaryTypes.push_back(type);
  return type;
}

void VFileDialogFilter::ReadResource(VResourceFile* file, uLONG resourceType, sWORD id, bool forced, bool get) {
  if (!file) return;
  VHandle handle = file->GetResource(resourceType, id, nullptr);
  VMemoryMgr* memory = VMemoryMgr::Get();
  if (!handle || !memory) return;
  const Reader r{reinterpret_cast<const uBYTE*>(memory->LockHandle(handle)), size_t(memory->GetHandleSize(handle))};
  if (r.Has(0, 42)) {
    const uBYTE flags = r.p[0];
    fOptA = flags & 1, fAcceptsAnyType = flags & 2;
    if (get) {
      fOptC = flags & 4, fOptD = flags & 8, fKeepShortcuts = flags & 16, fOptF = flags & 32, fOptG = flags & 64;
      fMultipleSelection = flags & 128;
    } else {
      fOptI = flags & 4;
    }
    if (forced) fOptF = fForced = true;
    fValueA = sWORD(r.Word(2)), fValueB = sWORD(r.Word(4));
    r.PString(6, 32, fTitle);
    const sLONG count = r.Word(40);
    const sLONG stored = r.Word(38);
    fDefaultFilter = sWORD(stored < 1 || stored > count ? 1 : stored);
    size_t at = 42;
    VSystem& system = VSystem::Get();
    for (sLONG i = 0; i < count; ++i) {
      VStr<80> name;
      if (get) {
        if (!r.Has(at, 38)) break;
        r.PString(at, 32, name);
        const uLONG mainType = r.Long(at + 32);
        const sLONG n = r.Word(at + 36);
        if (n < 0 || !r.Has(at + 38, size_t(n) * 4)) break;
        auto* filter = new VFileFilter(name, 0, 0);
        if (system.IsKnownType(mainType)) filter->AddFileType(mainType, 0);
        else filter->SetMainType(mainType);
        if (mainType != kGripType) {
          for (sLONG k = 0; k < n; ++k) {
            const uLONG type = r.Long(at + 38 + size_t(k) * 4);
            uLONG mapped = system.IsKnownType(type) ? type : system.TypeForAlternateCode(type, false, nullptr);
            if (!mapped) {
              mapped = system.AddTypeForAlternateCode(type);
              if (mapped) fTemporaryTypes.push_back(mapped);
            }
            if (mapped) filter->AddTypeUnchecked(mapped, 0);
          }
        }
        fFilters.push_back(filter);
        at += 38 + size_t(n) * 4;
      } else {
        if (!r.Has(at, 44)) break;
        r.PString(at, 32, name);
        const uLONG overrideType = r.Long(at + 32), type = r.Long(at + 36);
        auto* filter = new VFileFilter(name, type, sLONG(r.Long(at + 40)));
        if (overrideType != 0) filter->SetMainType(overrideType);
        fFilters.push_back(filter);
        at += 44;
      }
    }
  }
  memory->UnlockHandle(handle);
  file->ReleaseResource(handle);
}

// ---- The dialogs

namespace {

// What both dialogs hand the layer: the filters, the proposed name in the answer's buffer, the
// folder, the title and the extra button. The texts live as long as the request points at them.
struct DialogRequest {
  std::string filters, folder, title, label;
  std::vector<char> buffer = std::vector<char>(kFileBufferSize, 0);
  vuzorere::OpenFileName request;

  // False when the proposed name does not fit its buffer: refused whole, never cut.
  bool Prepare(const VFileDialogFilter& filter, bool save, const std::string& proposed, uint32_t flags) {
    if (proposed.size() >= buffer.size()) return false;
    std::memcpy(buffer.data(), proposed.data(), proposed.size());
    filters = filter.BuildFilterString(save);
    request.filter = filters.c_str();
    request.filterIndex = uint32_t(filter.GetDefaultFilter());
    request.file = buffer.data();
    request.maxFile = uint32_t(buffer.size());
    folder = filter.GetInitialFolder();
    if (!folder.empty() && folder.size() <= 1000) request.initialDir = folder.c_str();
    title = ToUtf8String(filter.GetTitle());
    if (!title.empty()) request.title = title.c_str();
    request.flags = flags;
    VStr<80> text;
    if (filter.GetCustomButtonLabel(1, text)) {
      label = ToUtf8String(text);
      request.extraButton = label.c_str();
    }
    return true;
  }
};

}  // namespace

VFile* PutFileDialog(const VString& name, VPutFileDialogFilter& filter) {
  const VFileFilter* initial = filter.GetFilter(filter.GetDefaultFilter());
  const std::string defaultExt =
      initial && !initial->GetTypes().empty() ? VFileDialogFilter::ExtensionText(initial->GetTypes()[0]) : std::string();
  std::string proposed = name.GetLength() > 0 ? ToUtf8String(name) : "*";
  if (!defaultExt.empty()) {
    if (!EndsWith(Upper(proposed), "." + Upper(defaultExt))) proposed += "." + defaultExt;
  } else {
    proposed += ".*";
  }
  DialogRequest dialog;
  if (!dialog.Prepare(filter, true, proposed,
                      vuzorere::kOFNOverwritePrompt | vuzorere::kOFNHideReadOnly | vuzorere::kOFNPathMustExist))
    return nullptr;
  vuzorere::OpenFileName& request = dialog.request;
  const bool ok = vuzorere::GetSaveFileNameA(&request);
  if (request.extraButtonPressed) filter.SetCustomButtonPressed(1);
  if (!ok) return nullptr;
  std::string path = dialog.buffer.data();
  if (!defaultExt.empty() && EndsWith(Upper(path), "." + Upper(defaultExt)))
    path.resize(path.size() - defaultExt.size() - 1);
  filter.SetCurrentFilterIndex(sWORD(request.filterIndex));
  const std::string chosenExt = VFileDialogFilter::ExtensionText(filter.GetChosenFirstType());
  if (!chosenExt.empty()) path += "." + chosenExt;
  VText text;
  SetFromUtf8(text, path);
  return new VFile(text, filter.GetChosenMainType());
}

namespace {

// The file at the path, its shortcut followed unless kept; the type from its extension.
VFile* ChosenFile(const std::string& path, bool keepShortcuts, bool typed) {
  VText text;
  SetFromUtf8(text, path);
  auto* file = new VFile(text);
  if (!keepShortcuts && file->IsShortcut()) {
    if (VPath* target = file->ResolveShortcut()) {
      VText resolved;
      target->GetFullPath(resolved);
      delete target;
      delete file;
      file = new VFile(resolved);
    }
  }
  if (typed) {
    VText name;
    file->GetFullPath(name);
    uLONG extension = VSystem::ExtensionOfName(name);
    if (extension) {
      VSystem::NormalizeExtension(&extension);
      uLONG type = VSystem::Get().ExtensionToType(extension);
      if (!type) type = VSystem::Get().AddTypeForExtension(extension);
      file->SetType(type);
    }
  }
  return file;
}

}  // namespace

VFile* GetFileDialog(VGetFileDialogFilter& filter, std::vector<VFile*>* files) {
  uint32_t flags = vuzorere::kOFNHideReadOnly | vuzorere::kOFNPathMustExist | vuzorere::kOFNFileMustExist;
  if (filter.IsMultipleSelection()) flags |= vuzorere::kOFNAllowMultiSelect;
  if (filter.KeepsShortcuts()) flags |= vuzorere::kOFNNoDereferenceLinks;
  DialogRequest dialog;
  if (!dialog.Prepare(filter, false, ToUtf8String(filter.GetInitialName()), flags)) return nullptr;
  vuzorere::OpenFileName& request = dialog.request;
  const std::vector<char>& buffer = dialog.buffer;
  const bool ok = vuzorere::GetOpenFileNameA(&request);
  if (request.extraButtonPressed) filter.SetCustomButtonPressed(1);
  if (!ok) return nullptr;
  filter.SetCurrentFilterIndex(sWORD(request.filterIndex));
  const bool keep = filter.KeepsShortcuts();
  const std::string first = buffer.data();
  const size_t afterFirst = first.size() + 1;
  if (filter.IsMultipleSelection() && afterFirst < buffer.size() && buffer[afterFirst] != 0) {
    // A folder, then the names.
    std::vector<std::string> names;
    for (size_t at = afterFirst; at < buffer.size() && buffer[at]; at += std::strlen(buffer.data() + at) + 1)
      names.emplace_back(buffer.data() + at);
    for (const std::string& name : names) {
      VFile* file = ChosenFile(first + "/" + name, keep, false);
      if (!file->Exists()) {
        delete file;
        file = ChosenFile(name, true, false);
      }
      if (files) files->push_back(file);
      else delete file;
    }
    return ChosenFile(first + "/" + names.front(), keep, true);
  }
  if (files) files->push_back(ChosenFile(first, keep, false));
  return ChosenFile(first, keep, true);
}

VFolder* FolderDialog(const VString& prompt) {
  if (prompt.GetLength() == 0) return nullptr;
  std::vector<char> path(kFileBufferSize, 0);
  if (!vuzorere::SHBrowseForFolderA(ToUtf8String(prompt).c_str(), path.data(), path.size())) return nullptr;
  VText text;
  SetFromUtf8(text, path.data());
  return new VFolder(text);
}

}  // namespace oldbox
