// A file to import, as the import of records reads it: recognised by its extension and content,
// analysed into columns, then read record by record into the columns' buffer. The first byte
// chooses the file's extension (and so which recognisers run), whether the first line holds
// titles, and whether the values are parsed by their kinds or kept as the preview's texts; the
// rest is the file. No table is involved: the columns are bound to variables, so every value is
// converted but nothing is stored.
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "data/IE.h"
#include "data/IE_Settings.h"
#include "fuzz/FuzzScratch.h"
#include "fuzz/FuzzTarget.h"
#include "platform/fundus/VTask.h"
#include "xml/XMLMgr.h"

QZ_FUZZ_SETUP(import_file) {
  EnsureXMLManager();
  std::atexit(DestroyXMLManager);
}

QZ_FUZZ_TARGET(import_file) {
  if (size < 1 || size > 1 << 16) return 0;
  static const char* const kExtensions[] = {".txt", ".dat", ".dif", ".slk", ".dbf", ".qie", ".xml", ".txt"};
  const uint8_t options = data[0];
  const std::filesystem::path folder = QzFuzzScratchPath("import_file");
  std::error_code ec;
  std::filesystem::create_directories(folder, ec);
  const std::filesystem::path path = folder / (std::string("in") + kExtensions[options & 7]);
  std::ofstream(path, std::ios::binary | std::ios::trunc)
      .write(reinterpret_cast<const char*>(data + 1), std::streamsize(size - 1));
  {
    IE_Settings settings(0, true);
    // The last choice reads a text file as fixed-length text when it is one.
    if ((options & 7) == 7) settings.SetFormat(kIE_FixedText);
    settings.fWithColumnTitles = (options & 8) != 0;
    settings.fFirstImportedLine = (options >> 6) + 1;
    if (settings.SetImportFile(nullptr, nexa::VString(path.string()), false)) {
      IE* engine = settings.GetEngine();
      nexa::sLONG number = 0;
      for (auto& column : settings.GetImportColumns()) {
        nexa::VString name("v");
        name.AppendLong(++number);
        IE_Item item;
        item.Set(nullptr, 0, &name);
        column->SetItem(&item, true);
      }
      engine->SetPreview((options & 16) != 0);
      if (engine->PrepareRun() == 0) {
        // A bounded number of buffers: a file of 64 KB holds fewer records than this reads, 50 a
        // buffer in the preview.
        for (nexa::sLONG first = 0, round = 0; round < 1400; ++round) {
          if (engine->FillImportBuffer(first, engine->GetBufferSize()) != 0) break;
          first = engine->GetBufferStart() + engine->GetBufferSize();
        }
      }
      engine->SetPreview(true);
    }
  }
  nexa::VTask::GetCurrent()->FlushErrors();
  return 0;
}
