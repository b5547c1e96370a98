#pragma once
// The order-by editor on the sort lines of a table, before a sort runs them. Its least window
// (form "order_by_editor") asks for a field of the table by name and its order (">" ascending,
// "<" descending); OK replaces the lines with it. Cancelled, or answered without the entries, the
// lines stay as they stand.
#include <memory>

#include "app/base/VQzWindowManager.h"
#include "database/VSortLines.h"
#include "platform/fundus/Kernel.h"

class VDBQzTableProxy;
class VSortLines;

// False when cancelled, and when the field or the order does not fit (an alert says which).
bool ShowOrderByEditor(VDBQzTableProxy* table, VSortLines* lines, nexa::sLONG flags, QzWindowRef window);

// The working copy of the sort criteria the order-by editor edits; the caller's lines are
// written only when the editor is accepted. Positions are 1-based.
class ATriArray : public nexa::VObject {
 public:
  ATriArray(VDBQzTableProxy* table, const VSortLines& lines) : fLines(lines), fTable(table) {}
  const VSortLines& GetLines() const { return fLines; }
  VDBQzTableProxy* GetTable() const { return fTable; }
  bool HasFieldLine(VDBQzTableProxy* table, nexa::sWORD field) const;
  // An ascending line for the field at the position (after the last one when outside the list);
  // refused for a field already there and for one that cannot be sorted.
  bool AddFieldLine(VDBQzTableProxy* table, nexa::sWORD field, nexa::sLONG position);
  bool AddFormulaLine(VQzDatabase* database, std::unique_ptr<VTokenBlock> formula, nexa::sLONG position);
  void RemoveLine(nexa::sLONG position);
  void RemoveAllLines() { fLines.Clear(); }
  // A target below 1 means after the last line; the line keeps its formula and direction.
  void MoveLine(nexa::sLONG from, nexa::sLONG to);
  bool ToggleDirection(nexa::sLONG position);

 private:
  VSortLines fLines;
  VDBQzTableProxy* fTable;
};

// Width of a sort line's direction mark, at the right of its row: a click there toggles it.
constexpr nexa::sLONG kSortDirectionZone = 16;
inline bool ClickTogglesSortDirection(nexa::sLONG x, nexa::sLONG rowRight) {
  return x >= rowRight - kSortDirectionZone && x < rowRight;
}
