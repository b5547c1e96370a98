#pragma once
// The widths of a list form's columns: one row of columns (each field of an unnamed group, one
// per named group) fitted to the width the form has for them, between each column's minimum
// and maximum around its preferred width.
#include <functional>
#include <utility>
#include <vector>

#include "design/formwizard/VWordArray.h"

class AFieldGroupArray;

struct ListColumn {
  nexa::sWORD preferred = 0;
  nexa::sWORD minimum = 0;
  nexa::sWORD maximum = 0;
};
using ListColumnGroup = std::vector<ListColumn>;

struct ListColumnFit {
  bool build = false;        // false: the columns do not fit a fixed width, nothing is built
  VWordArray widths{1, 0};   // the columns kept, in order
  // Of each column kept: its group's position among the groups given, and its own in the group.
  std::vector<std::pair<nexa::sLONG, nexa::sLONG>> kept;
  nexa::sLONG total = 0;     // their widths' sum (a fixed width's whole width)
  nexa::sLONG rowWidth = 0;  // with the decorator's spacing, at least the button bar's width
};

// The row's columns, group by group: each field of an unnamed group, one column for a named group
// (asked for with field index -1); empty groups give none. widths(group, field) is the
// decorator's preferred, minimum and maximum width of a column.
std::vector<ListColumnGroup> CollectListColumns(const AFieldGroupArray& groups,
                                                const std::function<ListColumn(nexa::sLONG, nexa::sLONG)>& widths);

// avail: the width the form gives (0: none, the preferred widths are taken, a row wider than
// 30000 cut to 30000); fixed: the columns must fit that width, those that do not are left out
// (with the rest of their group). spacing(n): the decorator's extra width for n columns.
// buttonBarWidth: the width the form's buttons need (0 without buttons).
void FitListColumns(const std::vector<ListColumnGroup>& groups, nexa::sLONG avail, bool fixed,
                    const std::function<nexa::sLONG(nexa::sLONG)>& spacing, nexa::sLONG buttonBarWidth,
                    ListColumnFit& out);

constexpr nexa::sLONG kListRowMaxWidth = 30000;
