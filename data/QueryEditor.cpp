#include "data/QueryEditor.h"

#include "data/EditorDialog.h"

bool ShowQueryEditor(VDBQzTableProxy* table, VQueryLines*, VQuerySettings*, nexa::sLONG, void*) {
  return RunEditorDialog("QueryEditor", table);
}
