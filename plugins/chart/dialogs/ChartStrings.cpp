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
        "Save the selection as:", "Printing ^0", "Printing record ^0 of ^1", "Data", "Picture",
        "Do you want to save the changes to", "^0 records are selected.", "Series", "Category", "(none)", "Fields",
        "Open the chart document:", "Double-click or Alt-drag fields onto the axes.", "",
        "XY series come in pairs of X and Y values.",
        // The tool bar's tips and status texts: the chart-type button, then each tool.
        "Chart type", "Makes a graph", "Chart type", "Changes the graph's type", "Arrow",
        "Selects, moves and resizes objects", "Text", "Types a text", "Line", "Draws a line", "Rectangle",
        "Draws a rectangle", "Rounded rectangle", "Draws a rounded rectangle", "Oval", "Draws an oval", "Polygon",
        "Draws a polygon"}},
      // What a chart area shows in the form editor: where its chart is kept ("$" the field).
      {14522,
       {"The chart is kept in the picture field $.", "The field $ is no picture field: the chart is kept nowhere.",
        "No field $ keeps the chart.", "The form has no table to keep the chart in.",
        "The area has no name: no field keeps its chart."}},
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

// The plug-in's own codes 1..66, as the alerts and ChartGetErrorText both say them. Numbers the
// plug-in never answers say their number.
const List& PluginMessages() {
  static const List messages = [] {
    List m(66);
    for (size_t i = 0; i < m.size(); ++i) m[i] = "The chart operation failed (" + std::to_string(i + 1) + ").";
    static constexpr std::pair<int, const char*> kTexts[] = {
        {1, "The area reference names no open chart area."},
        {2, "The text did not fit into the new text object."},
        {3, "No such command or tool."},
        {4, "The command is disabled in this area."},
        {5, "No such hot link."},
        {6, "Bad table number."},
        {7, "Bad field number."},
        {8, "No picture, or the picture could not be made."},
        {11, "An object id below -1."},
        {12, "No object with that id."},
        {13, "The object is not of the kind the command needs."},
        {14, "Member index out of range."},
        {15, "There is no selection."},
        {16, "The area has no objects."},
        {17, "Not a chart document or a picture, or no such file format."},
        {18, "The document was written by a version too old to read."},
        {19, "The document was written by a newer version."},
        {20, "Cancelled."},
        {21, "The hot link is of a kind the plug-in does not subscribe to."},
        {22, "The objects cannot republish the hot link."},
        {23, "The objects would no longer meet the document's extent."},
        {25, "The picture is too wide or of a depth the plug-in cannot draw."},
        {26, "An object list is full."},
        {27, "Too few categories for the chart type (none, or one for an area chart)."},
        {28, "More than 32767 categories."},
        {29, "The values do not hold categories x series values, or there are too few series."},
        {30, "Too many series."},
        {31, "Bad graph type."},
        {32, "Bad placement."},
        {33, "The field cannot give categories."},
        {34, "The field is neither a number nor a date, or an interval is not positive."},
        {35, "Bad array kind or array sizes that do not match."},
        {36, "The objects carry different values."},
        {37, "A hot link of that name exists already."},
        {38, "The text is empty."},
        {39, "The rectangle is too small or too large."},
        {40, "The corner size is outside 0 to 100 points."},
        {41, "A colour component is outside 0 to 65535."},
        {42, "Negative colour, or an empty palette."},
        {43, "Palette index out of range."},
        {44, "There is no picture in the clipboard."},
        {45, "Nothing to change."},
        {46, "No text is being edited."},
        {47, "Bad axis code."},
        {48, "The grid kind is neither 0 nor 1."},
        {49, "The point arrays differ in size, or hold fewer than 3 or more than 32760 points."},
        {52, "No object of the set carries such attributes."},
        {53, "The path is longer than 255 characters."},
        {54, "The field's type is wrong for the command."},
        {55, "The graph has the wrong dimension or axis kind for the command."},
        {56, "A series column of the table holds neither numbers nor dates."},
        {57, "The table has too few or too many columns or lines."},
        {58, "Bad text range."},
        {59, "The area has no print record."},
        {60, "The document cannot be read."},
        {61, "There is no colour palette."},
        {62, "Bad display option number, or an option value the graph's type cannot take."},
        {63, "The text could not be copied."},
        {64, "No such font."},
        {65, "The table's current selection is empty."},
        {66, "A pie or a polar chart cannot show dates, or an XY chart cannot scale the values."}};
    for (const auto& [code, text] : kTexts) m[size_t(code - 1)] = text;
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
      {14550, {"Natural size", "Stretched", "Tiled"}},
      {14551, {"Value", "Percentage", "Category", "Category and value", "Category and percentage"}},
      {14552, {"None", "Above", "Inside the end", "Centred", "Inside the base", "Below", "Beside"}},
      {14553, {"None", "Inside", "Outside with a line", "Outside"}},
      {14554, {"Left", "Centred", "Right"}},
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

std::string ChartMessageText(int code) {
  if (code >= 1 && code <= 66) return ChartString(14521, code);
  // The reader's codes and the system's that commands pass through.
  static constexpr std::pair<int, const char*> kTexts[] = {
      {-9996, "Not enough stack left for the command."},
      {-109, "An array parameter has no elements."},
      {-108, "Not enough memory."},
      {-50, "A parameter or a stored block is wrong."},
      {-48, "The file could not be replaced."},
      {-43, "No such file."},
      // The host's answers for a table or field number it does not have.
      {4001, "The table does not exist."},
      {4003, "The field does not exist in the table."},
      {-36, "The file could not be read or written."},
      {-1, "The drawing could not be made, or printed (the host has no printing)."},
      {1000, "The document is damaged: it asks for a read of no length."},
      {1001, "The document is damaged: it ends before its contents do."},
      {1002, "A write of no length."},
      {1003, "The document is damaged: its check sum does not match its contents."},
      {1004, "The document is damaged: a graph's record does not have its chart type's layout."}};
  for (const auto& [c, text] : kTexts)
    if (c == code) return text;
  return {};
}

std::string ChartString(int list, int index) {
  if (index < 1) return {};
  if (list == 14521) return index >= 1 && size_t(index) <= PluginMessages().size() ? PluginMessages()[size_t(index - 1)] : std::string();
  auto found = Lists().find(list);
  if (found == Lists().end() || index < 1 || size_t(index) > found->second.size()) return {};
  return found->second[size_t(index - 1)];
}

std::string WithMarks(std::string text, const std::vector<std::string>& values) {
  for (size_t k = 0; k < values.size() && k < 10; ++k) {
    const std::string mark = "^" + std::to_string(k);
    const size_t at = text.find(mark);
    if (at != std::string::npos) text.replace(at, mark.size(), values[k]);
  }
  return text;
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
