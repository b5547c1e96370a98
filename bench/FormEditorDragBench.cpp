// One step of a drag of 20 selected objects in the form editor, on a form of 1000 objects (the
// objects moved, then only the damaged area drawn again, as the editor's window does), against
// the runtime's drawing of the whole form, in one run: prints both times and the ratio.
//   qz_formeditor_drag_bench [ROUNDS]
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "bench/BenchForms.h"
#include "commands/tests/DatabaseCommandRunner.h"
#include "database/VDBQzTableProxy.h"
#include "database/VQzDatabase.h"
#include "design/LayoutObject.h"
#include "design/VLayoutDocument.h"
#include "design/formeditor/LayoutEditor.h"
#include "design/formeditor/LayoutEditorTracking.h"
#include "forms/FormPreviewPicture.h"
#include "forms/VFormList.h"
#include "forms/input/InputForms.h"
#include "forms/records/VFormList.h"
#include "platform/pictor/PictorSetup.h"
#include "platform/pictor/VColor.h"
#include "platform/pictor/VGraphicContext.h"
#include "platform/pictor/VPicture.h"

using namespace nexa;

namespace {

const char* kStructure = R"(<base name="Bench" uuid="5A1E0C0DE0000000000000000000BE02">
  <table name="Customers"><field name="name" type="10" limiting_length="40"/><field name="total" type="6"/></table>
</base>)";

// 1000 objects in 50 rows of 20.
std::string LargeForm() {
  static const char* kinds[] = {R"("class": "rectangle", "fillColor": "#FFE0A0")", R"("class": "text", "text": "Label")",
                                R"("class": "field", "field": "name")", R"("class": "button", "title": "Go")",
                                R"("class": "variable", "type": "real")"};
  std::string objects;
  for (int i = 0; i < 1000; ++i) {
    const int top = 10 + (i / 20) * 24, left = 10 + (i % 20) * 50;
    if (!objects.empty()) objects += ",\n";
    objects += "{" + std::string(kinds[i % 5]) + R"(, "name": "o)" + std::to_string(i) + R"(", "variable": "v)" +
               std::to_string(i) + R"(", "rect": [)" + std::to_string(top) + ", " + std::to_string(left) + ", " +
               std::to_string(top + 20) + ", " + std::to_string(left + 46) + "]}";
  }
  return R"({"name": "Large", "pages": [{"objects": [)" + objects + "]}]}";
}

double Seconds(std::chrono::steady_clock::time_point since) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

// What the editor's window keeps of its invalidations: their union.
class DamageHost : public ILayoutEditorHost {
 public:
  void InvalidateWindow(const VRect& rect, bool) override {
    if (damage.IsEmpty())
      damage = rect;
    else
      damage.Union(rect);
  }
  void RefreshWindowItems() override {}
  VRect damage;
};

}  // namespace

int main(int argc, char** argv) {
  const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 20;
  PictorSetup(PictorGetBuiltInFontConfigFile());
  InstallFormListServices();
  InstallInputForms();
  {
    DatabaseCommandRunner db(kStructure, {{"tables/Customers/forms/Large.json", LargeForm()}});
    VDBQzTableProxy* table = nullptr;
    sLONG key = 0;
    if (!FindBenchForm(db, "Large", table, key)) return 1;
    VQzDatabase* database = db.Database();
    LayoutEditor editor(table, key);
    if (!editor.LoadForm(-1) || editor.GetDocument()->CountObjects(-1) != 1000) {
      std::fprintf(stderr, "the bench's form did not load\n");
      return 1;
    }
    VLayoutDocument* document = editor.GetDocument();
    document->editable = true;
    DamageHost host;
    editor.SetHost(&host);
    editor.viewRect = editor.contentRect = editor.areaRect = VRect(0, 0, 1020, 1240);
    // 20 neighbours in the middle of the form.
    sLONG n = 0;
    for (LayoutObject* o = document->GetPageFirstObject(-1); o; o = o->GetNext(), ++n) o->selected = n >= 500 && n < 520;
    auto context = VRefPtr<VGraphicContext>::Adopt(VGraphicContext::CreateBitmapGraphicContext(1020, 1240));
    const VColor white(255, 255, 255);
    const VRect whole(0, 0, 1020, 1240);
    auto drawDamage = [&](const VRect& damage) {
      context->BeginUsingContext();
      context->SaveContext();
      context->ClipRect(damage);
      document->DrawPage(*context, false, -1, true, false, whole, 0, 0, 0, &white);
      document->DrawSelectionKnobs(*context, -1, 0, 0);
      context->RestoreContext();
      context->EndUsingContext();
    };
    drawDamage(whole);  // warm
    std::unique_ptr<VPicture> preview(NewFormPreviewPicture(database, db.LanguageContext(), table, key));
    if (!preview || preview->IsEmpty()) {
      std::fprintf(stderr, "the runtime's picture was not made\n");
      return 1;
    }
    SelectionMoveTracker drag(editor, VPoint(300, 300));
    drag.Step(VPoint(310, 300), false, true);  // started
    auto start = std::chrono::steady_clock::now();
    double damagedArea = 0;
    for (int i = 0; i < rounds; ++i) {
      host.damage = VRect();
      drag.Step(VPoint(310 + (i % 2 ? 0 : 4), 300), false, true);
      damagedArea += host.damage.GetWidth() * host.damage.GetHeight();
      drawDamage(host.damage);
    }
    const double stepTime = Seconds(start) / rounds;
    drag.Finish();
    start = std::chrono::steady_clock::now();
    for (int i = 0; i < rounds; ++i) preview.reset(NewFormPreviewPicture(database, db.LanguageContext(), table, key));
    const double fullTime = Seconds(start) / rounds;
    std::printf("1000 objects, 20 dragged, %d rounds: drag step %.2f ms (%.0f pixels drawn), full runtime redraw %.2f ms, "
                "ratio %.3f\n",
                rounds, stepTime * 1000, damagedArea / rounds, fullTime * 1000, stepTime / fullTime);
    editor.SetHost(nullptr);
  }
  PictorShutdown();
  return 0;
}
