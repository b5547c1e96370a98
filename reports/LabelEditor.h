#pragma once
// The label editor: the dialog "Labels_Editor" of the program's dialog database on the label
// document, for one table, its pages chosen by the tabs "tab_Label_Pages". Its label page shows
// the label as it is drawn ("ext_EtikArea"), with the tool bar "bg_Tool" (16 cells: the arrow,
// four drawing tools kept until a shape is drawn, eleven that act on the selection at once), and
// adds texts ("v_Static_Text", "b_CopyText") and the field chosen in the hierarchical list of the
// table's fields "hl_FilesFields" ("b_AddField", a double click, or a drag onto the label); its
// layout values are the sheet's columns and rows ("v_Lab_Accross", "v_Lab_Down" and their
// buttons), margins, gaps, labels per record, fill order and the automatic label size, with a
// preview of the sheet (upright "ext_LabelArea1" on the form's second page, lying
// "ext_LabelArea2" on its third, the page of the sheet's side shown). Headless, the names typed
// in "hl_FilesFields" stand for the field chosen, and "b_Tool" applies the tool "bg_Tool". The look of
// new elements and of the selection comes from the pop-ups "pp_PicPop_Frame", "pp_PicPop_Fill"
// (patterns), "pp_PicPop_ForeCol", "pp_PicPop_BackCol" (colours) and "pp_PicPop_Thick" (line
// width), "b_DefaultLook" puts them back. The font pop-up lists the system's fonts; the style
// boxes (Plain clearing the others), the size, alignment and field lists' display format
// ("dd_FormatStr") go to the next element and the selected texts. "dd_StandardCode" gives the
// layout a standard sheet, "dd_LayoutLab" makes one of the table's forms the label. The static
// text dragged by "DragText", or the fields of "hl_FilesFields", land where they are dropped on
// the label. While the label was the last thing clicked it takes the keys it acts on; Escape and
// the menus' Command keys go past it. The cursor shows what a press would do. "b_LabelsPrint"
// and "b_LabelsPrint2" confirm, "bCancel" cancels. Without someone at the screen the dialog
// responder answers.
//
// The sheet of fields is the simpler layout of earlier label runs: one line per field.
#include "platform/fundus/VString.h"
#include "reports/labels/LabelEditing.h"

class VDBTableContext;
namespace nexa {
class VPicture;
}

struct LabelFieldSheet {
  nexa::VString fields;  // field names separated by commas, one line of the label each
  nexa::sLONG rows = 7;
  nexa::sLONG columns = 3;
};

// The largest sheet a sheet of fields takes on either side.
constexpr nexa::sLONG kMaxLabelCells = 50;

// The sheet's values checked against the table.
bool ValidateLabelFieldSheet(VDBTableContext* table, const LabelFieldSheet& document, nexa::VString* outError);

// The application's one label document, made on first use on the current print record.
LabelDocument& GetLabelDocument();
// Measuring and naming as the editor and the older records' conversion need them: fields of
// other tables are named by their own table.
LabelEditorServices MakeLabelEditorServices(VDBTableContext* table);

// The editor on the document. Confirmed: true, the document holds what was made. Cancelled:
// false with no reason (a cancel is no failure); the document keeps the changes made before (as
// an undo would have to take them back).
bool RunLabelEditor(VDBTableContext* table, LabelDocument& document, nexa::VString* outError);

// The editing area's picture: the label fitted into the area (the document's editing area,
// label frame and zoom are set for it), its elements drawn as the editor shows them.
nexa::VPicture* NewLabelEditingPicture(LabelDocument& document, VDBTableContext* table, nexa::sLONG width,
                                       nexa::sLONG height);
// The sheet's picture: the paper, the margins, the cells in fill order numbered from the first
// label, the cells before it filled.
// lying: the sheet with its long side across, as the second sheet area shows it.
nexa::VPicture* NewLabelSheetPicture(const LabelDocument& document, nexa::sLONG width, nexa::sLONG height,
                                     bool lying = false);
// The label (in fill order) whose cell of that picture holds the point; 0 for none.
nexa::sLONG LabelSheetCellAt(const LabelDocument& document, nexa::sLONG width, nexa::sLONG height, double x,
                             double y, bool lying = false);
