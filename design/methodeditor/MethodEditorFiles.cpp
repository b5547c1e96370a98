#include "design/methodeditor/MethodEditorFiles.h"

#include <algorithm>
#include <cctype>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "design/MethodText.h"
#include "design/methodeditor/MethodEditorWindow.h"
#include "language/interpreter/VQzTokens.h"
#include "platform/fundus/VFile.h"

using nexa::VString;

namespace {

bool HasExtension(const std::filesystem::path& path, const char* extension) {
  std::string ext = path.extension().string();
  std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return char(std::tolower(c)); });
  return ext == extension;
}

}  // namespace

bool ReadMethodTextFile(const std::filesystem::path& path, VString& outText, bool* outMethodFile) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad() || bytes.empty()) return false;
  const bool methodFile = HasExtension(path, ".cqz");
  if (outMethodFile) *outMethodFile = methodFile;
  VString text;
  if (methodFile) {
    nexa::sWORD result = 0;
    auto tokens = nexa::VRefPtr<VQzTokens>::Adopt(NewTokensFromBlob(bytes.data(), bytes.size(), &result));
    if (!tokens || result != 0) return false;
    GetTokensText(*tokens, 0, text);
  } else {
    VString decoded;
    decoded.FromUTF8(bytes);
    // The method's lines end with CR, whatever the file's did.
    for (nexa::sLONG i = 0; i < decoded.GetLength(); ++i) {
      if (decoded[i] == u'\r' && i + 1 < decoded.GetLength() && decoded[i + 1] == u'\n') continue;
      text.AppendUniChar(decoded[i] == u'\n' ? u'\r' : decoded[i]);
    }
  }
  if (text.IsEmpty()) return false;
  outText = text;
  return true;
}

bool WriteMethodTextFile(const std::filesystem::path& path, const VString& text) {
  std::string bytes;
  if (HasExtension(path, ".txt")) {
    bytes = text.ToUTF8();
    std::replace(bytes.begin(), bytes.end(), '\r', '\n');
  } else {
    auto tokens = nexa::VRefPtr<VQzTokens>::Adopt(NewMethodTokensToStore(text));
    std::vector<uint8_t> data;
    if (!tokens || !tokens->Serialize(data)) return false;
    bytes.assign(data.begin(), data.end());
  }
  return nexa::ReplaceFileContent(nexa::VFilePath(VString(path.string().c_str())), bytes.data(), bytes.size()) ==
         nexa::VE_OK;
}
