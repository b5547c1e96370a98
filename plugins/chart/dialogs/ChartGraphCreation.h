#pragma once
// "ct_GraphCreation": a new graph's type and style, and its data: fields of a host table or the
// columns of a tab-separated table on the clipboard, put on the graph's slots.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace qzchart {

// What the dialog offers: the host's visible tables, the fields of a table that may be listed
// (number and type code, names Mac Roman) and the clipboard's text when it holds a table.
struct GraphCreationSource {
  struct Field {
    int16_t number = 0;
    int32_t type = 0;
    std::string name;
  };
  std::vector<std::pair<int16_t, std::string>> tables;  // number, name
  std::function<std::vector<Field>(int16_t table)> fields;
  std::string clipboard;  // empty: none that qualifies
};

// What the user chose. A reference of -1 stands for the formula beside it; with the clipboard
// the references are column numbers.
struct GraphCreationChoice {
  int type = 2, style = 1;
  bool groupCategories = true, groupSeries = true, fromClipboard = false;
  int16_t table = 0, xField = 0, yField = 0, zField = 0;
  std::vector<int16_t> series;
  std::vector<std::string> formulas;
};

// The button letter's chart type and the styles it offers (A = 1 .. L = 12), and the form page
// on which its data are put.
struct ChartChoice {
  int type, styles, page;
};
const ChartChoice& ChartChoiceOf(int letter);

// True when validated. The choice's table, when above 0, is the one shown first.
bool RunGraphCreationDialog(const GraphCreationSource& source, GraphCreationChoice& choice);

// "ct_ChooseField": a field of one of the tables (never subtables or BLOBs, pictures only when
// accepted); true when validated with a field chosen.
bool RunChooseFieldDialog(const GraphCreationSource& source, bool picturesAccepted, int16_t& table, int16_t& field);

// "ct_MergeSelection": a table whose current selection is used, with the host's query and sort
// editors at hand; true when validated with a table chosen.
struct MergeHost {
  std::function<int32_t(int16_t table)> count;  // records in the current selection
  std::function<void(int16_t table)> query, sort;
};
bool RunMergeSelectionDialog(const GraphCreationSource& source, const MergeHost& host, int16_t& table);

}  // namespace qzchart
