#include "plugins/chart/dialogs/ChartStrings.h"

#include <map>

namespace qzchart {

namespace {

using List = std::vector<std::string>;

const std::map<int, List>& Lists() {
  static const std::map<int, List> lists = {
      // Window titles, by the numbers the dialogs give them.
      {14507,
       {"Subscribe", "Links", "Choose a Link", "Choose a colour", "Category Axis", "Value Axis", "Value Axis",
        "Series Axis", "3D Area Options", "3D Column Options", "3D Line Options", "3D Spike Options",
        "3D Surface Options", "3D Triangle Options", "3D View", "Align Objects", "Area Options", "Chart Type",
        "Column Options", "Depth", "Field Format", "Font Size", "Grid Lines", "New Graph", "Publish", "Legend",
        "Line Options", "Line Width", "Merge", "Titles", "Picture Options", "Pie Options", "Preferences",
        "Rounded Corners", "Data Labels", "Choose a Field", "Axis Title", "About the Charts", "Save Changes",
        "Horizontal Axis", "XY Options", "Tips"}},
      {14510,
       {"Change the chart type of the graph?", "Replace the graph's data?", "Delete the selected objects?",
        "Revert to the saved document?", "Discard the changes?", "Replace the existing file?",
        "Rebuild the chart from its source?"}},
      {14511,
       {"###0", "###0.0", "###0.00", "#,##0", "#,##0.00", "0%", "0.0%", "0.00%", "$#,##0", "$#,##0.00",
        "#,##0;(#,##0)", "#,##0.00;(#,##0.00)", "0.0E+00", "0.00E+00", "##0", "-##0", "+##0;-##0", "### ##0",
        "Short date", "Long date", "Abbreviated date", "MM/DD/YYYY", "DD/MM/YYYY", "YYYY-MM-DD", "HH:MM:SS",
        "HH:MM", "Hour Min Sec", "Hour Min", "HH:MM AM/PM"}},
      {14512,
       {"Untitled", "Chart", "Page", "Pages", "Save the chart document as:", "Save the picture as:",
        "Save the selection as:", "Open", "Export", "Data", "Picture", "Do you want to save the changes to",
        "^0 records are selected.", "Series", "Category", "(none)", "", "", "", "", "",
        // The tool bar's tips and status texts: the chart-type button, then each tool.
        "Chart type", "Makes a graph", "Chart type", "Changes the graph's type", "Arrow",
        "Selects, moves and resizes objects", "Text", "Types a text", "Line", "Draws a line", "Rectangle",
        "Draws a rectangle", "Rounded rectangle", "Draws a rounded rectangle", "Oval", "Draws an oval", "Polygon",
        "Draws a polygon"}},
      {14520,
       {"A system error occurred:", "The disk is full.", "The directory is full.", "There is not enough room on the disk.",
        "The file is locked.", "The file is busy.", "The end of the file was reached.", "The file was not found.",
        "The file is not open.", "There is no such volume.", "The disk is locked.", "The file name is not valid.",
        "The disk is not a file disk.", "Too many files are open.", "The volume is locked by software.",
        "The file is already open for writing.", "The access to the file was refused.", "The disk is write-protected.",
        "The file is open too many times.", "There is not enough memory.", "The picture could not be made."}},
  };
  return lists;
}

// The plug-in's own codes: those a user meets have their words, the others say their number.
const List& PluginMessages() {
  static const List messages = [] {
    List m(66);
    for (size_t i = 0; i < m.size(); ++i) m[i] = "The chart operation failed (" + std::to_string(i + 1) + ").";
    auto set = [&m](int code, const char* text) { m[size_t(code - 1)] = text; };
    set(1, "There is not enough memory for the chart.");
    set(3, "The menu command does not exist.");
    set(15, "Nothing is selected.");
    set(16, "The selection holds nothing to export.");
    set(17, "The object is not of the right kind.");
    set(20, "The operation was cancelled.");
    set(23, "An object would be left off the page.");
    set(26, "The document holds too many objects.");
    set(27, "The chart has too few categories.");
    set(28, "The chart has more than 32767 categories.");
    set(29, "The chart has too few series.");
    set(30, "The chart has more than 32767 series.");
    set(55, "The chart type does not answer this request.");
    set(60, "The document cannot be read.");
    set(63, "The text could not be copied.");
    set(65, "No records are selected.");
    set(66, "A pie chart cannot show dates.");
    return m;
  }();
  return messages;
}

const std::map<int, List>& Menus() {
  static const std::map<int, List> menus = {
      {14543, {"None", "Inside", "Outside", "Across"}},
      {14545, {"Days", "Weeks", "Months", "Years"}},
      {14546, {"Horizontal", "Stacked", "Turned up", "Turned down", "Staggered", "Wrapped"}},
      {14549, {"Horizontal", "Stacked", "Turned up", "Turned down"}},
      {14551, {"Value", "Percentage", "Category", "Category and value", "Category and percentage"}},
      {14552, {"None", "Above", "Inside the end", "Centred", "Inside the base", "Below", "Beside"}},
      {14553, {"None", "Inside", "Outside with a line", "Outside"}},
      {14556, {"Hidden", "Below", "Above"}},
      {14557, {"Hidden", "Left", "Right"}},
      {14558, {"Front", "Back"}},
      {14559, {"Hidden", "Left", "Right"}},
      {14560, {"Front", "Back"}},
      {14563, {"None", "Above", "Centred", "Below", "Left", "Right"}},
      {14564, {"Value", "Category"}},
      {14565, {"Always", "When resting", "Never"}},
      {14566, {"Value", "Value and percentage", "Percentage"}},
      {14567, {"Value"}},
      {14555, {"Area", "Column", "Picture", "Line", "Line and points", "Pie", "Polar", "XY", "3D column", "3D line",
               "3D area", "3D surface", "3D triangle", "3D spike"}},
  };
  return menus;
}

}  // namespace

std::string ChartString(int list, int index) {
  if (index < 1) return {};
  if (list == 14521) return size_t(index) <= PluginMessages().size() ? PluginMessages()[size_t(index - 1)] : std::string();
  auto found = Lists().find(list);
  if (found == Lists().end() || size_t(index) > found->second.size()) return {};
  return found->second[size_t(index - 1)];
}

int ChartStringCount(int list) {
  if (list == 14521) return int(PluginMessages().size());
  auto found = Lists().find(list);
  return found == Lists().end() ? 0 : int(found->second.size());
}

const std::vector<std::string>& ChartMenuItems(int menuId) {
  static const List none;
  auto found = Menus().find(menuId);
  return found == Menus().end() ? none : found->second;
}

}  // namespace qzchart
