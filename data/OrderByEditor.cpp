#include "data/OrderByEditor.h"

#include "data/EditorDialog.h"

bool ShowOrderByEditor(VDBQzTableProxy* table, VSortLines*, nexa::sLONG, QzWindowRef) {
  return RunEditorDialog("order_by_editor", table);
}
