// 1,000 records printed with Print selection through a list form into a PDF document, against
// drawing the same pages (the header, then the records' detail areas) into offscreen pictures of
// the page's size, in one run: prints the pages per second of both and the ratio.
//   qz_print_bench [ROUNDS]
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "commands/tests/DatabaseCommandRunner.h"
#include "database/VDBQzTableProxy.h"
#include "database/VDBTableContext.h"
#include "database/VQzDatabase.h"
#include "design/VCurrentForm.h"
#include "forms/VFormList.h"
#include "forms/records/VFormList.h"
#include "forms/VPrintingFormContext.h"
#include "forms/input/InputForms.h"
#include "platform/pictor/PictorSetup.h"
#include "platform/pictor/VDrawSurface.h"
#include "platform/pictor/VGraphicContext.h"
#include "reports/ReportFields.h"
#include "reports/VQzPrintManager.h"

using namespace nexa;

namespace {

const char* kStructure = R"(<base name="PrintBench" uuid="5A1E0C0DE0000000000000000000BE02">
  <table name="Person"><field name="name" type="10" limiting_length="40"/><field name="city" type="10" limiting_length="40"/>
    <field name="age" type="4"/></table>
</base>)";
// Rows of 20 under a header of 20: 39 records on an A4 page.
const char* kList = R"j({"name": "List", "width": 400,
  "bands": {"header": 20, "detail": 40, "break": 40, "footer": 40},
  "pages": [{"objects": [
    {"class": "text", "name": "tName", "rect": [2, 10, 18, 150], "text": "Name"},
    {"class": "text", "name": "tCity", "rect": [2, 160, 18, 280], "text": "City"},
    {"class": "field", "name": "fName", "rect": [22, 10, 38, 150], "field": "name"},
    {"class": "field", "name": "fCity", "rect": [22, 160, 38, 280], "field": "city"},
    {"class": "field", "name": "fAge", "rect": [22, 290, 38, 350], "field": "age"}]}]})j";

constexpr int kRecords = 1000;

double Seconds(std::chrono::steady_clock::time_point since) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

// A page that is an offscreen picture of the printable page's size.
class PicturePage : public VPrintPageState {
 public:
  PicturePage(sLONG width, sLONG height) : fWidth(width), fHeight(height) {
    pageFrame = VRect(0, 0, width, height);
    usableHeight = height;
  }
  ~PicturePage() override { EndPage(); }
  bool BeginPage() override {
    fSurface = VRefPtr<VDrawSurface>::Adopt(VDrawSurface::Create(fWidth, fHeight, 72));
    fContext = fSurface ? VRefPtr<VGraphicContext>::Adopt(VGraphicContext::Create(fSurface.Get())) : nullptr;
    if (!fContext) return false;
    fContext->BeginUsingContext();
    position = 0;
    ++pages;
    return true;
  }
  void EndPage() override {
    if (fContext) fContext->EndUsingContext();
    fContext = nullptr;
    fSurface = nullptr;
  }
  bool IsLastPageReached() const override { return false; }
  void ReportPrintError() override {}
  bool IsInterrupted() const override { return false; }
  void Interrupt() override {}
  VGraphicContext* GetGraphicContext() override { return fContext.Get(); }
  sLONG pages = 0;

 private:
  sLONG fWidth, fHeight;
  VRefPtr<VDrawSurface> fSurface;
  VRefPtr<VGraphicContext> fContext;
};

}  // namespace

int main(int argc, char** argv) {
  const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 3;
  PictorSetup(PictorGetBuiltInFontConfigFile());
  InstallFormListServices();
  InstallInputForms();
  DatabaseCommandRunner db(kStructure, {{"tables/Person/forms/List.json", kList}});
  if (!db.IsOpen()) {
    std::fprintf(stderr, "the bench's database did not open: %s\n", db.Problems().c_str());
    return 1;
  }
  if (db.Run("For ($i;1;" + std::to_string(kRecords) + ")\r  Create record([Person])\r  [Person]name:=\"Person \"+String($i)\r"
             "  [Person]city:=\"City \"+String($i%17)\r  [Person]age:=$i%90\r  Save record([Person])\rEnd for\r"
             "All records([Person])\rSet output form([Person];\"List\")") != 0) {
    std::fprintf(stderr, "the bench's records were not made\n");
    return 1;
  }
  VQzPrintManager* manager = VQzPrintManager::Get();
  WritePageSetup(VQzPrintManager::GetPrintRecord(), QzPageSetup());
  const std::string path = (std::filesystem::path(db.Folder()) / "bench.pdf").string();
  manager->SetDestinationPath(path);

  // The selection printed into the PDF document.
  double printing = 0;
  sLONG printedPages = 0;
  for (int round = 0; round < rounds; ++round) {
    const auto start = std::chrono::steady_clock::now();
    if (db.Run("Print selection([Person];*)") != 0 || manager->GetLastDocumentPath() != path) {
      std::fprintf(stderr, "the selection did not print\n");
      return 1;
    }
    printing += Seconds(start);
    printedPages = manager->GetLastDocumentPageCount();
  }

  // The same pages drawn into pictures: the header, then each record's detail area.
  VQzDatabase* database = db.Database();
  VDBTableContext* table = db.Table(db.TableNumber("Person"));
  auto current = VRefPtr<VCurrentForm>::Adopt(new VCurrentForm(table->GetTableProxy()));
  sLONG key = 0;
  VString name;
  table->GetTableProxy()->GetFormList()->GetFormAt(1, &key, &name);
  current->SetForm(key, name);
  sWORD frame[4];
  GetPrintableFrame(VQzPrintManager::GetPrintRecord(), frame);
  double drawing = 0;
  sLONG drawnPages = 0;
  for (int round = 0; round < rounds; ++round) {
    VPrintingFormContext form(database, db.LanguageContext(), table->GetTableProxy(), 0);
    if (!form.LoadFormFromReference(*current, 1, 1, 0)) return 1;
    const auto start = std::chrono::steady_clock::now();
    PicturePage page(frame[3], frame[2]);
    sLONG top = 0, bottom = 0, headerTop = 0, headerBottom = 0;
    form.GetHeaderArea(&headerTop, &headerBottom);
    form.GetDetailArea(&top, &bottom);
    const sLONG count = table->GetSelectionCount();
    for (sLONG i = 0; i < count; ++i) {
      if (!page.GetGraphicContext() || page.position + (bottom - top) > page.usableHeight) {
        page.EndPage();
        page.BeginPage();
        form.DrawArea(page, headerTop, headerBottom);
        page.position += headerBottom - headerTop;
      }
      LoadSelectedRecord(table, i);
      form.DrawArea(page, top, bottom);
      page.position += bottom - top;
    }
    page.EndPage();
    drawing += Seconds(start);
    drawnPages = page.pages;
  }
  const double printRate = printedPages * rounds / printing, drawRate = drawnPages * rounds / drawing;
  std::printf("%d records, %ld printed pages, %ld drawn pages, %d rounds\n", kRecords, long(printedPages),
              long(drawnPages), rounds);
  std::printf("Print selection into a PDF: %.1f pages/s\n", printRate);
  std::printf("the same pages into pictures: %.1f pages/s\n", drawRate);
  std::printf("ratio (pictures / PDF): %.2f\n", drawRate / printRate);
  std::filesystem::remove(path);
  return 0;
}
