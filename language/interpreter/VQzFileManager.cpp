#include "language/interpreter/VQzFileManager.h"

#include <vector>

#include "platform/fundus/VFolder.h"

using nexa::sLONG;

VQzFileManager::VQzFileManager() = default;

// The descriptions close their files as they go.
VQzFileManager::~VQzFileManager() = default;

sLONG VQzFileManager::RegisterFileDesc(nexa::VFileDesc* description, sLONG ownerProcess) {
  if (!description) return 0;
  sLONG number = 1;
  for (auto& [n, document] : fDocuments) {
    if (document.description.get() == description) return n;
    if (n == number) ++number;  // the map is ordered: the first gap is the smallest free number
  }
  fDocuments.emplace(number, Document{std::unique_ptr<nexa::VFileDesc>(description), ownerProcess});
  return number;
}

nexa::VFileDesc* VQzFileManager::GetFileDesc(sLONG number) const {
  auto it = fDocuments.find(number);
  return it == fDocuments.end() ? nullptr : it->second.description.get();
}

namespace {
VQzFileManager::ClosingObserver gClosingObserver = nullptr;
}  // namespace

void VQzFileManager::SetClosingObserver(ClosingObserver observer) { gClosingObserver = observer; }

void VQzFileManager::CloseDocument(sLONG number) {
  auto it = fDocuments.find(number);
  if (it == fDocuments.end()) return;
  if (gClosingObserver) gClosingObserver(number, it->second.description.get());
  fDocuments.erase(number);
}

void VQzFileManager::CloseDocumentsOf(sLONG process) {
  std::vector<sLONG> numbers;
  for (auto& [n, document] : fDocuments) {
    if (document.owner == process) numbers.push_back(n);
  }
  for (sLONG n : numbers) CloseDocument(n);
}

void VQzFileManager::SetRememberedPath(sLONG number, const nexa::VFilePath& path) { fRememberedFolders[number] = path; }

nexa::VFolder* VQzFileManager::GetRememberedFolder(sLONG number) const {
  auto it = fRememberedFolders.find(number);
  if (it == fRememberedFolders.end() || !it->second.IsFolder()) return nullptr;
  return new nexa::VFolder(it->second);
}

bool VQzFileManager::HasRememberedPath(sLONG number, nexa::VFilePath& out) const {
  auto it = fRememberedFolders.find(number);
  if (it == fRememberedFolders.end()) return false;
  out = it->second;
  return !out.IsEmpty();
}

bool VQzFileManager::ResolveDocumentPath(const nexa::VString& text, const nexa::VFilePath& baseFolder,
                                         nexa::VFilePath& out) {
  out = nexa::VFilePath();
  if (text.IsEmpty()) return false;
  if (text[0] == u'/') {
    out.FromFullPath(text);
    return !out.IsEmpty();
  }
  if (baseFolder.IsEmpty()) return false;
  return out.FromRelativePath(baseFolder.ToFolder(), text);
}
