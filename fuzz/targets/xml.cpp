// XML documents as the language's DOM and SAX commands read them: bytes whose encoding the parser
// finds, parsed into a document kept by the XML manager (written out in both layouts, and
// closed), then scanned event by event
// from a file as the SAX commands do; and the one-pass depth check stylesheets and sources pass.
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <string_view>

#include "fuzz/FuzzTarget.h"
#include "platform/fundus/VFile.h"
#include "platform/fundus/VFileDesc.h"
#include "platform/fundus/VTask.h"
#include "xml/XMLMgr.h"
#include "xml/XMLParsing.h"
#include "xml/XMLQzSaxReader.h"

// Ended at exit as the program ends it when it quits, which ends the XML libraries with it.
QZ_FUZZ_SETUP(xml) {
  EnsureXMLManager();
  std::atexit(DestroyXMLManager);
}

QZ_FUZZ_TARGET(xml) {
  using namespace nexa;
  if (size > 1 << 18) return 0;
  AreBytesNestedTooDeep(std::string_view(reinterpret_cast<const char*>(data), size));
  {
    XMLParseSource source;
    source.kind = XMLParseSource::kBytes;
    source.bytes.assign(reinterpret_cast<const char*>(data), size);
    XMLParseResult parsed = ParseXMLDocument(source, XMLValidation());
    if (parsed.doc) {
      std::string out;
      VString text;
      SerialiseToBytes(*parsed.doc, parsed.doc->GetRoot(), size % 2 == 0, VString("UTF-8"), out);
      SerialiseToText(*parsed.doc, parsed.doc->GetRoot(), size % 2 == 1, text);
      GetXMLManager()->CloseDocument(parsed.doc);
    }
  }
  static const std::filesystem::path path =
      std::filesystem::temp_directory_path() / ("qz-fuzz-xml-" + std::to_string(::getpid()) + ".xml");
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(data), std::streamsize(size));
  {
    VFile file{VFilePath(VString(path.string().c_str()))};
    VFileDesc* desc = nullptr;
    if (file.Open(FA_READ, &desc, FO_DEFAULT) == VE_OK) {
      std::unique_ptr<VFileDesc> document(desc);
      XMLQzSaxReader reader(1);
      if (reader.Init(desc) == 0) {
        for (int events = 0; events < 100000; ++events) {
          const sWORD code = reader.NextEvent();
          if (code == kSaxEndDocument) break;
          if (!reader.TakeEvent(code == kSaxEndElement ? sWORD(kSaxStartElement) : code)) break;
          reader.DropTaken();
        }
      }
    }
  }
  std::filesystem::remove(path);
  VTask::GetCurrent()->FlushErrors();
  return 0;
}
