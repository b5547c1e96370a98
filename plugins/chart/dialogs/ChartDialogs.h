#pragma once
// The option dialogs of graphs, shown as forms of the host ("ct_" forms), and the plug-in's
// alerts. Each dialog answers whether the user validated it; only then is the graph changed, with
// the one commit of every dialog: the document marked changed, the pending undo record ended,
// the graph object flagged modified, the values written and the chart laid out again.
#include <array>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "plugins/chart/area/ChartEditing.h"
#include "plugins/chart/document/ChartModel.h"

namespace qzchart {

// What a dialog changes besides the graph: the undo record it ends and the document's changed
// flag it sets (both only on validation).
struct DialogTarget {
  EditState* edit = nullptr;
  bool* documentChanged = nullptr;
};

// "ct_2DAxisValues": which 1 the value axis, 0 the horizontal axis of an XY graph.
bool RunValueAxisDialog(const DialogTarget& target, ChartObject& graph, int which);
// "ct_2DAxisCategory": the category axis of a flat graph.
bool RunCategoryAxisDialog(const DialogTarget& target, ChartObject& graph);
// "ct_GridLines" and "ct_Titles" of an axis: 0 categories, 1 values, 2 series (3D graphs).
bool RunGridLinesDialog(const DialogTarget& target, int axis, ChartObject& graph);
bool RunTitleDialog(const DialogTarget& target, int axis, ChartObject& graph);
// "ct_Legend".
bool RunLegendDialog(const DialogTarget& target, ChartObject& graph);
// "ct_Values": the data labels' position, content, orientation and number format.
bool RunDataLabelsDialog(const DialogTarget& target, ChartObject& graph);
// "ct_Tips" ("ct_TipsXY" for XY and polar graphs): what the tip of a data point shows.
bool RunTipsDialog(const DialogTarget& target, ChartObject& graph);
// "ct_3DView": a 3D graph's rotation and elevation, previewed on a sample of its type.
bool RunView3DDialog(const DialogTarget& target, ChartObject& graph);
// "ct_Depth": a flat graph's depth offsets, previewed on two boxes.
bool RunDepthDialog(const DialogTarget& target, ChartObject& graph);
// "ct_AlignObjects": how to align (0 none, 1 left edges or tops, 2 centres, 3 right edges or
// bottoms), previewed on two rectangles.
bool RunAlignDialog(int32_t& horizontal, int32_t& vertical);
// "ct_RoundCorners": a corner radius in 1/1024 point, shown and taken in whole points.
bool RunRoundCornersDialog(int32_t& radius);
// The document's preferences as "ct_Preferences" edits them (sizes in 1/1024 point).
struct DocumentPreferences {
  bool confirmTypeChange = false, pageOrderAcross = false;
  int defaultChartType = 2;
  int32_t drawingWidth = 0, drawingHeight = 0, pageWidth = 0, pageHeight = 0;
  int32_t zoom = 0x10000;
};
bool RunPreferencesDialog(DocumentPreferences& preferences);
// The largest drawing at a zoom (16.16): at most 3500 points.
int32_t MaxPageSize(int32_t zoom);
// "ct_LineWidth" (1/1024 point, shown in whole points), "ct_FontSize" (points).
bool RunLineWidthDialog(int32_t& width);
bool RunFontSizeDialog(int16_t& size);
// "ct_FieldFormat": a display format and the date or time format it stands for (both 0 first,
// also when cancelled).
bool RunFieldFormatDialog(uint8_t& dateFormat, uint8_t& timeFormat, std::string& format);
// "ct_ChartType": a chart type of the graph's kind (flat or 3D); the type is kept for a button
// without one.
bool RunChartTypeDialog(bool flat, int& type);
// Pictures "vPict1" ... of the dialog, each a small graph of its type (0: none) on the dialog's
// colour, drawn by the plug-in as the host asks.
void ShowChartTypePictures(int32_t dialog, const std::vector<int>& types);
// The commit's start: the document changed, the undo record ended, the graph flagged.
void BeginCommit(const DialogTarget& target, ChartObject& graph);
// The chart type's own options form ("ct_3DColumnOptions" ...); false for a type without one.
bool RunTypeOptionsDialog(const DialogTarget& target, ChartObject& graph);

// --- the number-format list of the label dialogs ---
// The list (string 16 of 14512, then the 29 predefined formats), its item of the format and the
// format into the text variable.
void FillNumberFormatList(int32_t dialog, const std::string& list, const std::string& text, const std::string& format);
// A click in the list: its item's text into the text variable (none for the first item).
void FollowNumberFormatList(int32_t dialog, const std::string& list, const std::string& text);
// The item of a format text (1 none predefined; equal texts exactly, the last one wins).
int32_t NumberFormatItem(const std::string& format);
// The date and time formats a format text stands for (both 0 unless it is a predefined one).
void NumberFormatCodes(const std::string& format, uint8_t& dateFormat, uint8_t& timeFormat);

// --- the document's questions ---
// "ct_SaveChanges" before changes are lost: 1 save, 2 cancel, 3 discard, 0 when the host gives
// no dialog (neither save nor discard). Without allowCancel its cancel button is off.
int16_t RunSaveChangesDialog(const std::string& documentName, bool allowCancel);
// "ct_AutoSaveError" after a failed store into the bound field: what to try next, among what was
// not tried (bits of tried): 1 the picture only, 2 the data only, 4 a file; 0 when cancelled.
int32_t RunAutoSaveErrorDialog(int32_t tried);

// "ct_PrintProgress" while pages go to the host, titled with the document's name: that name, or
// the record printed of how many. Nothing shows when not asked for.
class PrintProgress {
 public:
  PrintProgress(bool shown, const std::string& documentName);
  ~PrintProgress();
  PrintProgress(const PrintProgress&) = delete;
  PrintProgress& operator=(const PrintProgress&) = delete;
  // Record index (from 1) of count.
  void ShowRecord(int32_t index, int32_t count);

 private:
  int32_t fDialog = 0;
};

// The program's print job form ("PrintJob"): the pages from first to last (0 and 0: all) and the
// copies, titled with the document's name; false when cancelled. What is typed and means nothing
// keeps the job's value.
struct PrintJobChoice {
  int16_t first = 0, last = 0, copies = 1;
};
bool RunPrintJobDialog(const std::string& documentName, PrintJobChoice& job);

// The program's page setup form ("PageSetup") on a document's print record: the paper (A4, A5,
// Letter or Legal), the orientation (1 portrait, 2 landscape) and the margins in millimetres, at
// 72 dots per inch. False when cancelled; what is typed and means nothing keeps the record's.
bool RunPageSetupDialog(std::array<uint8_t, doc::kPrintSize>& print);

// "ct_About": the plug-in's window of its name and version, plain, until closed.
void RunAboutDialog();

// "ct_HLPublish": the name an object is published under (at most 31 characters); false when
// cancelled or left empty.
bool RunPublishDialog(std::string& name);

// "ct_HLChoose": one of the links (name, four-character format) under title n of 14507; true
// only when validated with one chosen.
bool RunLinkChooser(const std::vector<std::pair<std::string, std::string>>& links, int title, std::string& name,
                    std::string& format);

// --- alerts ---
// Code 1..66 shows its string of 14521; a platform code its string of 14520, or string 1 of
// 14520 followed by the code. Answers 2.
int16_t ShowErrorAlert(int16_t code);
std::string ErrorAlertText(int16_t code);
// A confirmation with string index of 14510: 1 accepted, 2 not.
int16_t AskConfirmation(int index);

}  // namespace qzchart
