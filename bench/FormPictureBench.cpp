// A form's design picture (the layout model's MakeFormPicture, as the editor shows it) against the
// runtime's preview of the same form (NewFormPreviewPicture: the form loaded by the form runtime
// and drawn), on a form of 500 objects of every kind, in one run: prints both times and the ratio.
//   qz_formpicture_bench [ROUNDS]   (QZ_FORMPICTURE_BENCH_OUT=FOLDER: both pictures written there)
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <memory>
#include <string>

#include "bench/BenchForms.h"
#include "commands/tests/DatabaseCommandRunner.h"
#include "database/VDBQzTableProxy.h"
#include "database/VQzDatabase.h"
#include "design/VLayoutDocument.h"
#include "forms/VFormList.h"
#include "forms/FormPreviewPicture.h"
#include "forms/input/InputForms.h"
#include "forms/records/VFormList.h"
#include "platform/pictor/PictorSetup.h"
#include "platform/pictor/VPicture.h"

using namespace nexa;

namespace {

const char* kStructure = R"(<base name="Bench" uuid="5A1E0C0DE0000000000000000000BE01">
  <table name="Customers"><field name="name" type="10" limiting_length="40"/><field name="total" type="6"/></table>
</base>)";

// 500 objects in a grid of 25 rows and 20 columns, cycling through the kinds a form shows most.
std::string WideForm() {
  static const char* kinds[] = {
      R"("class": "rectangle", "fillColor": "#FFE0A0")", R"("class": "text", "text": "Label")",
      R"("class": "field", "field": "name")",           R"("class": "button", "title": "Go")",
      R"("class": "checkBox", "title": "Yes")",          R"("class": "variable", "type": "real")",
      R"("class": "oval", "fillColor": "#C0FFC0")",      R"("class": "line")",
      R"("class": "popupMenu")",                          R"("class": "field", "field": "total")"};
  std::string objects;
  for (int i = 0; i < 500; ++i) {
    const int top = 10 + (i / 20) * 24, left = 10 + (i % 20) * 50;
    if (!objects.empty()) objects += ",\n";
    objects += "{" + std::string(kinds[i % 10]) + R"(, "name": "o)" + std::to_string(i) + R"(", "variable": "v)" +
               std::to_string(i) + R"(", "rect": [)" + std::to_string(top) + ", " + std::to_string(left) + ", " +
               std::to_string(top + 20) + ", " + std::to_string(left + 46) + "]}";
  }
  return R"({"name": "Wide", "pages": [{"objects": [)" + objects + "]}]}";
}

double Seconds(std::chrono::steady_clock::time_point since) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

}  // namespace

int main(int argc, char** argv) {
  const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 10;
  PictorSetup(PictorGetBuiltInFontConfigFile());
  InstallFormListServices();
  // The form runtime's objects, which draw the preview (without them it is a blank page).
  InstallInputForms();
  {
    DatabaseCommandRunner db(kStructure, {{"tables/Customers/forms/Wide.json", WideForm()}});
    VDBQzTableProxy* table = nullptr;
    sLONG key = 0;
    if (!FindBenchForm(db, "Wide", table, key)) return 1;
    VQzDatabase* database = db.Database();
    // One of each first, so that fonts, painters and caches are warm on both sides.
    std::unique_ptr<VPicture> design(MakeFormPicture(database, table, key, true, 0, nullptr, key));
    std::unique_ptr<VPicture> preview(NewFormPreviewPicture(database, db.LanguageContext(), table, key));
    if (!design || design->IsEmpty() || !preview || preview->IsEmpty()) {
      std::fprintf(stderr, "a picture was not made\n");
      return 1;
    }
    // A runtime without its object drawer gives a blank page, which encodes to almost nothing: a
    // ratio against it would measure the drawing of one side only.
    if (preview->GetDataSize() * 10 < design->GetDataSize()) {
      std::fprintf(stderr, "the runtime preview is blank (%zu bytes against %zu)\n", size_t(preview->GetDataSize()),
                   size_t(design->GetDataSize()));
      return 1;
    }
    auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < rounds; ++i) design.reset(MakeFormPicture(database, table, key, true, 0, nullptr, key));
    const double designTime = Seconds(start) / rounds;
    start = std::chrono::steady_clock::now();
    for (int i = 0; i < rounds; ++i) preview.reset(NewFormPreviewPicture(database, db.LanguageContext(), table, key));
    const double previewTime = Seconds(start) / rounds;
    // Both pictures written where asked, to see what each side draws.
    if (const char* folder = std::getenv("QZ_FORMPICTURE_BENCH_OUT")) {
      for (auto [name, picture] : {std::pair{"design.png", design.get()}, std::pair{"preview.png", preview.get()}}) {
        std::ofstream out(std::string(folder) + "/" + name, std::ios::binary);
        const std::vector<uint8_t>& bytes = picture->GetData();
        out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
        if (!out.good()) {
          std::fprintf(stderr, "%s/%s could not be written\n", folder, name);
          return 1;
        }
      }
    }
    std::printf("500 objects, %d rounds: design picture %.1f ms (%dx%d), runtime preview %.1f ms (%dx%d), ratio %.2f\n",
                rounds, designTime * 1000, design->GetWidth(), design->GetHeight(), previewTime * 1000,
                preview->GetWidth(), preview->GetHeight(), designTime / previewTime);
  }
  PictorShutdown();
  return 0;
}
