// A page with tags as the web server processes it for a request: the tags and their ends,
// conditions, loops, includes confined to the web folder (which holds one page to include) and
// the formulas of the values, read against the language. The first byte turns the older tags
// without "#" off when odd.
#include <filesystem>
#include <fstream>
#include <string>

#include "fuzz/FuzzLanguage.h"
#include "fuzz/FuzzScratch.h"
#include "fuzz/FuzzTarget.h"
#include "platform/fundus/VTask.h"
#include "web/VQzTagsParser.h"
#include "web/VWebServer.h"

namespace {

namespace fs = std::filesystem;

const fs::path& WebTagsFolder() {
  static const fs::path folder = QzFuzzScratchPath("web");
  return folder;
}

}  // namespace

QZ_FUZZ_SETUP(web_tags) {
  QzFuzzLanguageStructure();
  const fs::path& folder = WebTagsFolder();
  fs::create_directories(folder / "parts");
  std::ofstream(folder / "parts" / "inc.html") << "<p>included <!--#QZVAR 1+1--> <!--#QZINCLUDE ../page.html--></p>";
  std::ofstream(folder / "page.html") << "<html><body>the page</body></html>";
  VWebServer::Get().GetSettings().SetHTMLRoot(folder.string(), true);
}

QZ_FUZZ_TARGET(web_tags) {
  if (size < 1 || size > 256 * 1024) return 0;
  VQzTagsParser parser(nullptr, WebTagsFolder() / "page.html", false, true);
  parser.SetUseCommentTags((data[0] & 1) == 0);
  std::string out;
  parser.Parse(std::string(reinterpret_cast<const char*>(data + 1), size - 1), out);
  nexa::VTask::GetCurrent()->FlushErrors();
  return 0;
}
