#include "data/QueryEditor.h"

#include "data/EditorDialog.h"

bool ShowQueryEditor(VDBQzTableProxy* table, VQueryLines*, VQuerySettings*, nexa::sLONG, QzWindowRef) {
  return RunEditorDialog("query_lines_editor", table);
}
