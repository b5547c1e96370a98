#pragma once
#include <cstdint>
#include <memory>
#include <vector>

#include "database/VTokenBlock.h"

class VQzDatabase;

// The ordered sort criteria the language and the editors build before a selection is sorted:
// each line sorts by a field of a table or by a formula, in a direction the caller gives. Line
// numbers are 1-based. The list never talks to the engine itself.
class VSortLines : public nexa::VObject {
 public:
  VSortLines() = default;
  VSortLines(const VSortLines& other);
  VSortLines& operator=(const VSortLines& other);

  nexa::sLONG CountLines() const { return nexa::sLONG(fLines.size()); }
  // Inserted as line `position` when it names an existing line, else appended. Refused for a
  // null table, field 0, and picture, subtable and BLOB fields.
  bool AddField(VDBQzTableProxy* table, nexa::sWORD field, nexa::uBYTE direction, nexa::sLONG position);
  // Takes the formula in every case. A lone field reference becomes a field line.
  bool AddFormula(VQzDatabase* database, std::unique_ptr<VTokenBlock> formula, nexa::uBYTE direction,
                  nexa::sLONG position);
  bool SetLineFormula(nexa::sLONG line, VQzDatabase* database, std::unique_ptr<VTokenBlock> formula);
  // A formula of compiled code (its block, as the command is given it), appended; the line shows
  // no table, field nor token formula to the editors.
  bool AddCompiledFormula(const void* block, size_t size, nexa::uBYTE direction);
  // The block of a compiled formula line, null for the others.
  const std::vector<uint8_t>* GetCompiledFormula(nexa::sLONG line) const;
  // A compiled formula's block points into the frame of the code that gave it, so once its command
  // has sorted, each such line keeps its place and direction but loses the block: a sort by a
  // spent line is refused, and the editors start anew rather than show it.
  void SpendCompiledFormulas();
  bool HasSpentLine() const;
  bool IsSpentLine(nexa::sLONG line) const;
  // Outside 1..count every output is empty and the answer is still true.
  bool GetLine(nexa::sLONG line, VDBQzTableProxy** outTable, nexa::sWORD* outField, const VTokenBlock** outFormula,
               nexa::uBYTE* outDirection, nexa::VString* outDatabase) const;
  // A formula for the line that belongs to the caller: the line's own, or one field reference
  // (none for a compiled formula's line).
  bool GetLineFormula(nexa::sLONG line, VQzDatabase** outDatabase, std::unique_ptr<VTokenBlock>* outFormula) const;
  bool GetDirection(nexa::sLONG line, nexa::uBYTE* outDirection) const;
  bool SetDirection(nexa::sLONG line, nexa::uBYTE direction);
  void SetLastDirection(nexa::uBYTE direction);
  void RemoveLine(nexa::sLONG line);
  void Clear() { fLines.clear(); }
  bool HasFormulaLine() const;
  bool AllLinesOnTable(const VDBQzTableProxy* table) const;

 private:
  struct Line {
    nexa::VString database;                // formula lines: the reference name of the owning database
    std::unique_ptr<VTokenBlock> formula;  // null for a field line
    VDBQzTableProxy* table = nullptr;      // not owned
    nexa::sWORD field = 0;
    nexa::uBYTE direction = 0;
    std::vector<uint8_t> compiled;  // a compiled formula's block, else empty
    bool spent = false;             // a compiled formula's line whose block is gone

    Line() = default;
    Line(const Line& other);
    Line& operator=(const Line& other);
    Line(Line&&) = default;
    Line& operator=(Line&&) = default;
  };

  void Insert(Line line, nexa::sLONG position);
  const Line* At(nexa::sLONG line) const;

  std::vector<Line> fLines;
};
