#pragma once
// Text objects: their styled text record laid out in the frame at 100 %, the frame fitted to
// the text, and the editing operations that keep each field reference whole (inserted,
// selected, cut and deleted as one) and the text within its limit.
#include <cstdint>

#include "platform/vuzorere/quickdraw/QDStyledText.h"
#include "plugins/chart/area/ObjectFields.h"

namespace qzchart {

// Most characters a text object holds.
constexpr int32_t kTextLimit = 32760;

// The system beep of refused edits (counted; the host's beep when it set one).
void SystemBeep();
int32_t BeepCount();
void SetBeepHook(void (*hook)());

// The frame's pixel rectangle at 100 % with its top-left at (0, 0).
vuzorere::QDRect TextFrameAt100(const ChartObject& text);
// The object's text as a record laid out in its frame at 100 % (top-left at (0, 0)), and back.
vuzorere::QDStyledText TextRecordOf(const ChartObject& text);
void StoreTextRecord(const vuzorere::QDStyledText& record, ChartObject& text);
vuzorere::QDTextStyle RecordStyleOf(const TextData& t);

// Unless the frame is fixed, its height becomes the text's.
void FitTextObject(ChartObject& text);
void SetTextBounds(const DocRect& r, ChartObject& text);

// A field reference's place in the text (0-based start, length), as the stored record has it.
struct ReferenceSpan {
  int32_t start = 0, length = 0;
  int32_t End() const { return start + length; }
};
ReferenceSpan SpanOf(const Bytes& reference);
void SetSpan(Bytes& reference, ReferenceSpan span);
// The range widened so that no reference is cut.
std::pair<int32_t, int32_t> ExpandToReferences(int32_t start, int32_t end, const std::vector<Bytes>& references);
// Indexes (from 1) of the first and last reference meeting [start, end); (0, 0) when none.
std::pair<int32_t, int32_t> ReferencesInRange(int32_t start, int32_t end, const std::vector<Bytes>& references);
void ShiftReferences(int32_t after, int32_t delta, std::vector<Bytes>& references);

// A text being edited: its record and its references, written back by Store.
struct EditedText {
  ChartObject* object;
  vuzorere::QDStyledText record;
  explicit EditedText(ChartObject& text);
  void Store();
};
// false, with a beep, when `added` characters do not fit in place of the selection; otherwise the
// selection widened to whole references and the references in it dropped, later ones shifted.
bool CheckTextRoom(EditedText& t, int32_t added);
bool TypeKey(EditedText& t, char32_t key);
void NavigateKey(EditedText& t, char32_t key);
// Backspace: just after a reference, the whole reference goes.
void DeleteBackward(EditedText& t);
void ClickText(EditedText& t, vuzorere::QDPoint pt, bool extend);
void SnapSelection(EditedText& t);
bool InsertStyledText(EditedText& t, const std::u32string& chars, const std::vector<vuzorere::QDStyleRun>& runs);

}  // namespace qzchart
