// Texts with markup that documents, resources and fields bring: XLIFF localization files, the
// XML preferences file, a value bag's XML form, styled span text and RTF. The first byte picks
// the reader; what a reader accepts is written out again and read back.
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz/FuzzTarget.h"
#include "platform/fundus/VTask.h"
#include "platform/fundus/VValueBag.h"
#include "platform/tagwork/VLocalizationManager.h"
#include "platform/tagwork/VPreferences.h"
#include "platform/tagwork/VRTFText.h"
#include "platform/tagwork/VSpanTextParser.h"
#include "platform/tagwork/VXMLDocument.h"

QZ_FUZZ_TARGET(markup) {
  using namespace nexa;
  if (size < 1 || size > 1 << 18) return 0;
  const uint8_t reader = data[0] % 6;
  data += 1;
  size -= 1;
  VString text;
  text.FromUTF8(std::string_view(reinterpret_cast<const char*>(data), size));
  switch (reader) {
    case 0: {
      static const std::string path =
          (std::filesystem::temp_directory_path() / ("qz-fuzz-markup-" + std::to_string(::getpid()) + ".xlf")).string();
      std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(data), std::streamsize(size));
      VRefPtr<VLocalizationManager> localizer = VRefPtr<VLocalizationManager>::Adopt(new VLocalizationManager());
      localizer->LoadFile(path);
      VString out;
      localizer->LocalizeStringWithSTRSharpCodes({1, 1}, out);
      std::vector<VXLIFFGroup> groups;
      localizer->GetGroupsByRestype("x-STR#", groups);
      std::filesystem::remove(path);
      break;
    }
    case 1: {
      VRefPtr<VPreferences> preferences = VRefPtr<VPreferences>::Adopt(new VPreferences());
      if (preferences->LoadFromXML(text) == VE_OK) {
        VString xml;
        preferences->SaveToXML(xml);
        VRefPtr<VPreferences> again = VRefPtr<VPreferences>::Adopt(new VPreferences());
        if (again->LoadFromXML(xml) != VE_OK) __builtin_trap();
      }
      break;
    }
    case 2: {
      VRefPtr<VValueBag> bag = VRefPtr<VValueBag>::Adopt(new VValueBag);
      VString root;
      if (bag->LoadFromXMLBytes(data, size, &root) == VE_OK) {
        VString xml;
        bag->DumpXML(xml, root.IsEmpty() ? VString("root") : root, false);
      }
      break;
    }
    case 3: {
      VString plain, generated;
      std::vector<VTextStyle> styles;
      std::vector<VTextReference> references;
      if (VSpanTextParser::Get()->Parse(text, plain, styles, references)) {
        VSpanTextParser::Get()->Generate(plain, styles, references, generated);
        VString plainAgain;
        std::vector<VTextStyle> stylesAgain;
        std::vector<VTextReference> referencesAgain;
        if (!VSpanTextParser::Get()->Parse(generated, plainAgain, stylesAgain, referencesAgain)) __builtin_trap();
      }
      break;
    }
    case 4: {
      VString plain, rtf, span;
      std::vector<VTextStyle> styles;
      std::vector<VTextReference> references;
      if (ReadRTF(text, plain, styles, references)) {
        // No NUL reaches a text read: it would cut the text wherever it is read as a C string.
        if (plain.View().find(u'\0') != std::u16string_view::npos) __builtin_trap();
        WriteRTF(plain, styles, references, rtf);
      }
      ConvertRTFToSpanText(text, span);
      break;
    }
    default: {
      VXMLDocument document;
      document.Parse(data, size);
      break;
    }
  }
  VTask::GetCurrent()->FlushErrors();
  return 0;
}
