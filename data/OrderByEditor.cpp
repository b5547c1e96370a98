#include "data/OrderByEditor.h"

#include "data/EditorDialog.h"

bool ShowOrderByEditor(VDBQzTableProxy* table, VSortLines*, nexa::sLONG, void*) {
  return RunEditorDialog("OrderByEditor", table);
}
