#pragma once
// Commands of the list boxes of a method's form: rows counted, selected, inserted, deleted and
// sorted; columns counted, widened and moved; row, header and footer heights; grid lines; locked
// and static columns; the hierarchy; the last moves; what the last printing pass printed;
// columns inserted over data or formulas and copied; the source and the column formulas of
// selection list boxes; the arrays of the columns and of the row properties.
#define QZ_LISTBOX_COMMANDS                                                                          \
  QZ_BUILT_COMMAND(DoListBoxRowCount) QZ_BUILT_COMMAND(DoListBoxColumnCount)                         \
  QZ_BUILT_COMMAND(DoListBoxSelectRow) QZ_BUILT_COMMAND(DoListBoxInsertRows)                         \
  QZ_BUILT_COMMAND(DoListBoxDeleteRows) QZ_BUILT_COMMAND(DoListBoxSortColumns)                       \
  QZ_BUILT_COMMAND(DoListBoxSetRowHeight) QZ_BUILT_COMMAND(DoListBoxRowHeight)                       \
  QZ_BUILT_COMMAND(DoListBoxSetHeadersHeight) QZ_BUILT_COMMAND(DoListBoxHeadersHeight)               \
  QZ_BUILT_COMMAND(DoListBoxSetFootersHeight) QZ_BUILT_COMMAND(DoListBoxFootersHeight)               \
  QZ_BUILT_COMMAND(DoListBoxSetColumnWidth) QZ_BUILT_COMMAND(DoListBoxColumnWidth)                   \
  QZ_BUILT_COMMAND(DoListBoxSetGrid) QZ_BUILT_COMMAND(DoListBoxGetGrid)                              \
  QZ_BUILT_COMMAND(DoListBoxSetGridColor) QZ_BUILT_COMMAND(DoListBoxGetGridColors)                   \
  QZ_BUILT_COMMAND(DoListBoxSetLockedColumns) QZ_BUILT_COMMAND(DoListBoxLockedColumns)               \
  QZ_BUILT_COMMAND(DoListBoxSetStaticColumns) QZ_BUILT_COMMAND(DoListBoxStaticColumns)               \
  QZ_BUILT_COMMAND(DoListBoxLastMove) QZ_BUILT_COMMAND(DoListBoxProperty)                            \
  QZ_BUILT_COMMAND(DoListBoxCellPosition) QZ_BUILT_COMMAND(DoListBoxInformation)                     \
  QZ_BUILT_COMMAND(DoListBoxExpand) QZ_BUILT_COMMAND(DoListBoxCollapse)                              \
  QZ_BUILT_COMMAND(DoListBoxGetNames) QZ_BUILT_COMMAND(DoListBoxDeleteColumns)                       \
  QZ_BUILT_COMMAND(DoListBoxSetFooterCalculation) QZ_BUILT_COMMAND(DoListBoxFooterCalculation)         \
  QZ_BUILT_COMMAND(DoListBoxSetHierarchy) QZ_BUILT_COMMAND(DoListBoxGetHierarchy)                     \
  QZ_BUILT_COMMAND(DoListBoxMoveColumn) QZ_BUILT_COMMAND(DoListBoxSetRowProperty)                    \
  QZ_BUILT_COMMAND(DoListBoxRowProperty) QZ_BUILT_COMMAND(Command_1270) QZ_BUILT_COMMAND(Command_1271)  \
  QZ_BUILT_COMMAND(DoListBoxSetArray) QZ_BUILT_COMMAND(DoListBoxGetArray)                              \
  QZ_BUILT_COMMAND(DoListBoxGetArrays) QZ_BUILT_COMMAND(DoListBoxInsertColumn)                       \
  QZ_BUILT_COMMAND(DoListBoxInsertColumnFormula) QZ_BUILT_COMMAND(DoListBoxDuplicateColumn)          \
  QZ_BUILT_COMMAND(DoListBoxSetNodeState) QZ_BUILT_COMMAND(DoListBoxSetTableSource)                  \
  QZ_BUILT_COMMAND(DoListBoxGetTableSource) QZ_BUILT_COMMAND(DoListBoxColumnFormula)                 \
  QZ_BUILT_COMMAND(DoListBoxSetColumnFormula)
