#include "design/compiler/ACompilerErrorList.h"

#include <cerrno>
#include <cstdio>
#include <ctime>
#include <string>

#include "design/common/BagAccessors.h"
#include "lists/VTree.h"

using namespace nexa;

namespace {

constexpr sLONG kCompilerErrorItemIcon = 602;

ACompilerError* ErrorOfItem(const VTreeItem* item) {
  return item ? static_cast<ACompilerError*>(item->GetUserData()) : nullptr;
}

// A child's text: the line, ": ", the message.
VString CompilerErrorChildText(const ACompilerError& entry) {
  VString text;
  text.AppendLong(entry.fLine);
  text.AppendCString(": ");
  text.AppendString(entry.fMessage);
  return text;
}

// At most 255 bytes of UTF-8, never cutting a character.
std::string CompilerErrorCut255(const VString& text) {
  std::string utf8 = text.ToUTF8();
  if (utf8.size() <= 255) return utf8;
  size_t end = 255;
  while (end > 0 && (uBYTE(utf8[end]) & 0xC0) == 0x80) --end;
  return utf8.substr(0, end);
}

std::string CompilerErrorEscape(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      default:
        // Control characters cannot appear in an XML document.
        if (uBYTE(c) < 0x20 && c != '\t') break;
        out += c;
    }
  }
  return out;
}

std::string CompilerErrorRFC822Now() {
  std::time_t now = std::time(nullptr);
  std::tm local {};
  localtime_r(&now, &local);
  char buffer[64];
  // Day and month names are the RFC's English ones, whatever the locale.
  static const char* const kDays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
  static const char* const kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                        "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  long offset = local.tm_gmtoff / 60;
  char sign = offset < 0 ? '-' : '+';
  if (offset < 0) offset = -offset;
  std::snprintf(buffer, sizeof buffer, "%s, %02d %s %04d %02d:%02d:%02d %c%02ld%02ld", kDays[local.tm_wday],
                local.tm_mday, kMonths[local.tm_mon], local.tm_year + 1900, local.tm_hour, local.tm_min,
                local.tm_sec, sign, offset / 60, offset % 60);
  return buffer;
}

}  // namespace

bool ACompilerError::IsSameAs(const ACompilerError& other) const {
  return fMethodRef == other.fMethodRef && fLine == other.fLine && (fIsError != 0) == (other.fIsError != 0) &&
         fMessage.EqualToStringRaw(other.fMessage);
}

ACompilerErrorList::ACompilerErrorList() : fList(new VTree) {}

ACompilerErrorList::~ACompilerErrorList() {
  Clear();
  fList->Release();
}

bool ACompilerErrorList::HasSomethingToShow() const {
  return fErrorCount > 0 || (fWarningCount > 0 && fShowWarnings);
}

void ACompilerErrorList::AddError(ACompilerError* entry) {
  if (!entry) return;
  for (const ACompilerError* pending : fPending) {
    if (pending->IsSameAs(*entry)) {
      delete entry;
      return;
    }
  }
  if (entry->fIsError)
    ++fErrorCount;
  else
    ++fWarningCount;
  fPending.push_back(entry);
  ++fChangeCounter;
  if (!fCurrent) fCurrent = entry;
}

void ACompilerErrorList::Clear() {
  for (ACompilerError* entry : fPending) delete entry;
  fPending.clear();
  for (sLONG i = 1; i <= fList->GetItemCount(); ++i) {
    VTree* sub = fList->GetItemAt(i)->GetSubList();
    for (sLONG k = 1; sub && k <= sub->GetItemCount(); ++k) delete ErrorOfItem(sub->GetItemAt(k));
  }
  fList->RemoveAllItems(true, false, false, false, 0);
  ++fChangeCounter;
  fErrorCount = 0;
  fWarningCount = 0;
  fCurrent = nullptr;
}

VTreeItem* ACompilerErrorList::FindMethodItem(sLONG methodRef, sLONG* outPosition) const {
  for (sLONG i = 1; i <= fList->GetItemCount(); ++i) {
    VTreeItem* item = fList->GetItemAt(i);
    if (item->GetUserValue() == methodRef) {
      if (outPosition) *outPosition = i;
      return item;
    }
  }
  return nullptr;
}

void ACompilerErrorList::UpdateItemReference(VTreeItem* item) {
  bool anyError = false;
  if (VTree* sub = item->GetSubList()) {
    for (sLONG k = 1; k <= sub->GetItemCount(); ++k) anyError |= ErrorOfItem(sub->GetItemAt(k))->fIsError != 0;
  }
  item->SetRef(anyError ? 1 : 2);
}

sLONG ACompilerErrorList::Flush() {
  bool moved = false;
  for (auto it = fPending.begin(); it != fPending.end();) {
    ACompilerError* entry = *it;
    bool shown = entry->fIsError ? fShowErrors : fShowWarnings;
    if (!shown) {
      ++it;
      continue;
    }
    VTreeItem* item = FindMethodItem(entry->fMethodRef, nullptr);
    if (!item) {
      item = fList->AddNewItem(entry->fMethodName, 2, kCompilerErrorItemIcon, entry, -1);
      item->SetUserValue(entry->fMethodRef);
      SetItemPropertyX(item, entry->fMethodRef);
      item->SetCollapsed(false);
      item->Release();
    }
    VRefPtr<VTree> sub = VRefPtr<VTree>::Adopt(item->RetainSubList());
    bool duplicate = false;
    for (sLONG k = 1; sub && k <= sub->GetItemCount(); ++k) duplicate |= ErrorOfItem(sub->GetItemAt(k))->IsSameAs(*entry);
    if (duplicate) {
      if (fCurrent == entry) fCurrent = nullptr;
      delete entry;
    } else if (sub) {
      VTreeItem* child = sub->AddNewItem(CompilerErrorChildText(*entry), entry->fIsError ? 0 : 2, 0, entry, -1);
      child->SetUserValue(entry->fMethodRef);
      SetItemPropertyX(child, entry->fMethodRef);
      child->Release();
    }
    UpdateItemReference(item);
    it = fPending.erase(it);
    moved = true;
  }
  if (moved) ++fChangeCounter;
  return fChangeCounter;
}

sLONG ACompilerErrorList::HideKind(bool warnings) {
  bool moved = false;
  for (sLONG i = 1; i <= fList->GetItemCount();) {
    VTreeItem* item = fList->GetItemAt(i);
    VTree* sub = item->GetSubList();
    for (sLONG k = 1; sub && k <= sub->GetItemCount();) {
      VTreeItem* child = sub->GetItemAt(k);
      ACompilerError* entry = ErrorOfItem(child);
      if ((entry->fIsError == 0) == warnings) {
        fPending.push_back(entry);
        sub->RemoveItemAt(k, true);
        moved = true;
      } else {
        ++k;
      }
    }
    if (sub && sub->GetItemCount() > 0) {
      item->SetUserData(ErrorOfItem(sub->GetItemAt(1)));
      UpdateItemReference(item);
      ++i;
    } else {
      fList->RemoveItemAt(i, true);
    }
  }
  if (moved) ++fChangeCounter;
  return fList->GetItemCount();
}

void ACompilerErrorList::SetShowErrors(bool show) {
  fShowErrors = show;
  if (show)
    Flush();
  else
    HideKind(false);
}

void ACompilerErrorList::SetShowWarnings(bool show) {
  fShowWarnings = show;
  if (show)
    Flush();
  else
    HideKind(true);
}

void ACompilerErrorList::GetMethodErrors(sLONG methodRef, std::vector<VString>& messages, std::vector<sLONG>& lines,
                                         std::vector<bool>& kinds) {
  Flush();
  VTreeItem* item = FindMethodItem(methodRef, nullptr);
  VTree* sub = item ? item->GetSubList() : nullptr;
  for (sLONG k = 1; sub && k <= sub->GetItemCount(); ++k) {
    ACompilerError* entry = ErrorOfItem(sub->GetItemAt(k));
    messages.push_back(entry->fMessage);
    lines.push_back(entry->fLine);
    kinds.push_back(entry->fIsError != 0);
  }
}

namespace {

ACompilerError* CompilerErrorChildAt(VTreeItem* item, bool last) {
  VTree* sub = item ? item->GetSubList() : nullptr;
  if (!sub || sub->GetItemCount() == 0) return nullptr;
  return ErrorOfItem(sub->GetItemAt(last ? sub->GetItemCount() : 1));
}

}  // namespace

ACompilerError* ACompilerErrorList::FindNextMethodError(sLONG methodRef) {
  Flush();
  sLONG position = 0;
  if (!FindMethodItem(methodRef, &position)) return nullptr;
  for (sLONG i = position + 1; i <= fList->GetItemCount(); ++i) {
    ACompilerError* entry = CompilerErrorChildAt(fList->GetItemAt(i), true);
    if (entry && entry->fMethodRef != -1) return entry;
  }
  ACompilerError* last = CompilerErrorChildAt(fList->GetItemAt(fList->GetItemCount()), true);
  return last && last->fMethodRef != -1 ? last : nullptr;
}

ACompilerError* ACompilerErrorList::FindFirstErrorAfter(sLONG methodRef) {
  Flush();
  sLONG position = 0;
  if (!FindMethodItem(methodRef, &position)) return nullptr;
  for (sLONG i = position + 1; i <= fList->GetItemCount(); ++i) {
    ACompilerError* entry = CompilerErrorChildAt(fList->GetItemAt(i), false);
    if (entry && entry->fMethodRef != -1) return entry;
  }
  for (sLONG i : {1, 2}) {
    if (i > fList->GetItemCount()) break;
    ACompilerError* entry = CompilerErrorChildAt(fList->GetItemAt(i), false);
    if (entry && entry->fMethodRef != -1) return entry;
  }
  return nullptr;
}

// Where an entry sits: its method item's position (0 when it is in no item) and its child's.
void ACompilerErrorList::LocateEntry(const ACompilerError* entry, sLONG* outItem, sLONG* outChild) const {
  *outItem = 0;
  *outChild = 0;
  if (!entry) return;
  sLONG position = 0;
  VTreeItem* item = FindMethodItem(entry->fMethodRef, &position);
  VTree* sub = item ? item->GetSubList() : nullptr;
  for (sLONG k = 1; sub && k <= sub->GetItemCount(); ++k) {
    if (ErrorOfItem(sub->GetItemAt(k)) == entry) *outChild = k;
  }
  if (item) *outItem = position;
}

ACompilerError* ACompilerErrorList::NextError() {
  sLONG item = 0, child = 0;
  LocateEntry(fCurrent, &item, &child);
  if (item == 0) return nullptr;
  VTree* sub = fList->GetItemAt(item)->GetSubList();
  if (child > 0 && child < sub->GetItemCount()) return ErrorOfItem(sub->GetItemAt(child + 1));
  if (item >= fList->GetItemCount()) return nullptr;
  return CompilerErrorChildAt(fList->GetItemAt(item + 1), false);
}

ACompilerError* ACompilerErrorList::PreviousError() {
  sLONG item = 0, child = 0;
  LocateEntry(fCurrent, &item, &child);
  if (item == 0) return nullptr;
  if (child > 1) return ErrorOfItem(fList->GetItemAt(item)->GetSubList()->GetItemAt(child - 1));
  if (item <= 1) return nullptr;
  return CompilerErrorChildAt(fList->GetItemAt(item - 1), true);
}

void ACompilerErrorList::SelectError(ACompilerError* entry, bool selectInList) {
  if (!entry) return;
  fCurrent = entry;
  if (!selectInList) return;
  VTreeItem* item = FindMethodItem(entry->fMethodRef, nullptr);
  VTree* sub = item ? item->GetSubList() : nullptr;
  for (sLONG k = 1; sub && k <= sub->GetItemCount(); ++k) {
    if (ErrorOfItem(sub->GetItemAt(k)) == entry) fList->SetCurrentItem(sub->GetItemAt(k));
  }
}

sLONG ACompilerErrorList::WriteXml(const std::filesystem::path& file) {
  Flush();
  std::string text = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n";
  text += "<!-- Created by Ra Dorizazez on:" + CompilerErrorRFC822Now() + "-->\r\n";
  text += "<ErrorList>\r\n";
  for (sLONG i = 1; i <= fList->GetItemCount(); ++i) {
    VTreeItem* item = fList->GetItemAt(i);
    ACompilerError* first = ErrorOfItem(item);
    text += "\t<Method name=\"" + CompilerErrorEscape(CompilerErrorCut255(first ? first->fMethodName : VString())) +
            "\">\r\n";
    VTree* sub = item->GetSubList();
    for (sLONG k = 1; sub && k <= sub->GetItemCount(); ++k) {
      ACompilerError* entry = ErrorOfItem(sub->GetItemAt(k));
      const char* tag = entry->fIsError ? "Error" : "Warning";
      text += std::string("\t\t<") + tag + " line=\"" + std::to_string(entry->fLine) + "\">" +
              CompilerErrorEscape(CompilerErrorCut255(entry->fMessage)) + "</" + tag + ">\r\n";
    }
    text += "\t</Method>\r\n";
  }
  text += "</ErrorList>\r\n";

  // Written beside, then renamed over the old file.
  std::filesystem::path temporary = file;
  temporary += ".tmp";
  std::FILE* f = std::fopen(temporary.c_str(), "wb");
  if (!f) return errno ? errno : EIO;
  bool ok = std::fwrite(text.data(), 1, text.size(), f) == text.size();
  ok = (std::fflush(f) == 0) && ok;
  ok = (std::fclose(f) == 0) && ok;
  std::error_code ec;
  if (ok) std::filesystem::rename(temporary, file, ec);
  if (!ok || ec) {
    std::filesystem::remove(temporary, ec);
    return EIO;
  }
  return 0;
}
