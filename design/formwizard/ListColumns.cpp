#include "design/formwizard/ListColumns.h"

#include <algorithm>

#include "design/formwizard/AFieldGroup.h"

using namespace nexa;

std::vector<ListColumnGroup> CollectListColumns(const AFieldGroupArray& groups,
                                                const std::function<ListColumn(sLONG, sLONG)>& widths) {
  std::vector<ListColumnGroup> columns;
  for (sLONG g = 0; g < groups.Count(); ++g) {
    const AFieldGroup* group = groups.GetGroup(g);
    if (group->Count() == 0) continue;
    ListColumnGroup& row = columns.emplace_back();
    if (group->IsNamed()) {
      row.push_back(widths(g, -1));
    } else {
      for (sLONG f = 0; f < group->Count(); ++f) row.push_back(widths(g, f));
    }
  }
  return columns;
}

void FitListColumns(const std::vector<ListColumnGroup>& groups, sLONG avail, bool fixed,
                    const std::function<sLONG(sLONG)>& spacing, sLONG buttonBarWidth, ListColumnFit& out) {
  out.widths.Clear();
  out.kept.clear();
  out.total = out.rowWidth = 0;
  out.build = true;
  bool widthGiven = avail != 0, scale = widthGiven;
  sLONG sumMin = 0, sumMax = 0, sumPref = 0, columns = 0;
  for (const ListColumnGroup& group : groups)
    for (const ListColumn& c : group) {
      sumMin += c.minimum;
      sumMax += c.maximum;
      sumPref += c.preferred;
      ++columns;
    }
  double ratio = 0;
  if (widthGiven) {
    avail -= spacing ? spacing(columns) : 0;
    if (avail < 0) {
      if (fixed) {
        out.build = false;
        return;
      }
      widthGiven = scale = false;
    } else if (sumMin < avail && avail < sumMax) {
      if (sumPref < avail) {
        if (sumMax == sumPref)
          scale = false;
        else
          ratio = double(avail - sumPref) / double(sumMax - sumPref);
      } else if (sumPref == sumMin) {
        scale = false;
      } else {
        ratio = double(avail - sumPref) / double(sumPref - sumMin);
      }
    }
  }
  if (!widthGiven && sumPref > kListRowMaxWidth) {
    avail = kListRowMaxWidth;
    widthGiven = fixed = true;
    scale = false;
  }
  const bool between = sumMin < avail && avail < sumMax;
  bool added = false;
  for (size_t g = 0; g < groups.size(); ++g) {
    const ListColumnGroup& group = groups[g];
    double carry = 0;
    for (size_t position = 0; position < group.size(); ++position) {
      const ListColumn& c = group[position];
      sLONG m = c.preferred;
      if (scale) {
        if (avail >= sumMax) {
          m = c.maximum;
        } else if (avail <= sumMin) {
          m = c.minimum;
        } else {
          const sLONG d = ratio > 0 ? c.maximum - c.preferred : c.preferred - c.minimum;
          const sLONG b = sLONG(ratio * d);
          m = c.preferred + b;
          carry += ratio * d - b;
          if (carry >= 1) {
            ++m;
            carry -= 1;
          } else if (carry <= -1) {
            --m;
            carry += 1;
          }
        }
      }
      // A fixed width keeps the columns that fit; the rest of the group is left out, the next
      // group's columns keep their own widths.
      if (widthGiven && fixed && out.total + m > avail + (scale ? 1 : 0)) break;
      out.widths.AddWord(sWORD(m));
      out.kept.emplace_back(sLONG(g), sLONG(position));
      out.total += m;
      added = true;
    }
  }
  if (added && scale && out.total != avail && between) {
    const sLONG last = out.widths.GetCount() - 1;
    out.widths.SetWord(last, sWORD(out.widths.GetWord(last) + avail - out.total));
    out.total = avail;
  }
  if (widthGiven && fixed && out.total < avail) out.total = avail;
  out.rowWidth = out.total + (spacing ? spacing(out.widths.GetCount()) : 0);
  out.rowWidth = std::max(out.rowWidth, buttonBarWidth);
}
