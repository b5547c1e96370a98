#include "design/methodeditor/MethodEditorClipboards.h"

using namespace nexa;

namespace {

bool IsWhite(UniChar c) { return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n' || c == 0xA0; }

// 0-based index of the first `c` from `from`, -1 for none.
sLONG Find(const VString& text, UniChar c, sLONG from = 0) {
  for (sLONG i = from; i < text.GetLength(); ++i)
    if (text[i] == c) return i;
  return -1;
}

}  // namespace

MethodEditorClipboards& MethodEditorClipboards::Get() {
  static MethodEditorClipboards clipboards;
  return clipboards;
}

bool MethodEditorClipboards::AddToHistory(const VString& text) {
  for (const auto& entry : fHistory)
    if (entry && *entry == text) return false;
  for (int i = kCount - 1; i > 0; --i) fHistory[size_t(i)] = std::move(fHistory[size_t(i - 1)]);
  fHistory[0] = text;
  return true;
}

const VString* MethodEditorClipboards::GetHistory(int index) const {
  return index >= 0 && index < kCount && fHistory[size_t(index)] ? &*fHistory[size_t(index)] : nullptr;
}

const VString* MethodEditorClipboards::GetUser(int index) const {
  return index >= 0 && index < kCount && fUser[size_t(index)] ? &*fUser[size_t(index)] : nullptr;
}

void MethodEditorClipboards::SetUser(int index, const VString& text) {
  if (index >= 0 && index < kCount) fUser[size_t(index)] = text;
}

VString MethodEditorClipboards::GetUserText(int index, bool shorten) const {
  const VString* text = GetUser(index);
  if (!text) return VString();
  return shorten ? ShortenForMenu(*text) : *text;
}

std::vector<VString> MethodEditorClipboards::GetHistoryPreviews() const {
  std::vector<VString> previews;
  for (const auto& entry : fHistory) {
    if (!entry) break;
    previews.push_back(Preview(*entry));
  }
  return previews;
}

void MethodEditorClipboards::Clear() {
  for (auto& entry : fHistory) entry.reset();
  for (auto& entry : fUser) entry.reset();
}

VString MethodEditorClipboards::Preview(const VString& text) {
  sLONG start = 0, end = text.GetLength();
  while (start < end && IsWhite(text[start])) ++start;
  while (end > start && (IsWhite(text[end - 1]) || text[end - 1] <= 32)) --end;
  VString preview(" ");
  for (sLONG i = start; i < end; ++i) {
    const UniChar c = text[i];
    if (c == u' ') continue;
    if (c < 32) {
      preview.AppendCString("...");
      break;
    }
    preview.AppendUniChar(c);
    if (preview.GetLength() > 25) {
      preview.AppendCString("...");
      break;
    }
  }
  return preview;
}

VString MethodEditorClipboards::ShortenForMenu(const VString& text) {
  VString converted;
  for (sLONG i = 0; i < text.GetLength(); ++i) {
    if (text[i] == u'\r' && i + 1 < text.GetLength() && text[i + 1] == u'\n') continue;
    converted.AppendUniChar(text[i] == u'\n' ? u'\r' : text[i]);
  }
  const sLONG length = converted.GetLength();
  if (length <= 32) return converted;
  VString shortened = converted.GetSubString(1, 14);
  shortened.AppendCString("....");
  shortened.AppendString(converted.GetSubString(length - 18, 16));
  return shortened;
}

VString ToSQLReference(const VString& reference) {
  if (reference.IsEmpty() || reference[0] != u'[') return reference;
  VString text = reference.GetSubString(2, reference.GetLength() - 1);
  if (!text.IsEmpty() && text[text.GetLength() - 1] == u']') {
    text.Truncate(text.GetLength() - 1);
    if (Find(text, u' ') >= 0) {
      VString bracketed("[");
      bracketed.AppendString(text).AppendUniChar(u']');
      return bracketed;
    }
    return text;
  }
  VString cleaned;
  for (sLONG i = 0; i < text.GetLength(); ++i) {
    const UniChar c = text[i];
    if (c == u'"' || c == u';') continue;
    cleaned.AppendUniChar(c == u']' ? u'.' : c);
  }
  sLONG period = Find(cleaned, u'.');  // 0-based, -1 for none
  const sLONG space = Find(cleaned, u' ');
  if (space >= 0 && period >= 0 && space < period) {
    VString table("[");
    table.AppendString(cleaned.GetSubString(1, period)).AppendUniChar(u']');
    table.AppendString(cleaned.GetSubString(period + 1, cleaned.GetLength() - period));
    cleaned = table;
    period += 2;
  }
  if (Find(cleaned, u' ', period < 0 ? 0 : period) >= 0) {
    // Just after the period, or in front of the whole text without one.
    VString field = cleaned.GetSubString(1, period + 1);
    field.AppendUniChar(u'[');
    field.AppendString(cleaned.GetSubString(period + 2, cleaned.GetLength() - period - 1));
    field.AppendUniChar(u']');
    cleaned = field;
  }
  return cleaned;
}
