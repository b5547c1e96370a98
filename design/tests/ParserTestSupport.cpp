#include "design/tests/ParserTestSupport.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>

#include "app/base/VQzLocalizationManager.h"
#include "design/CParser.h"
#include "language/interpreter/VLegacyLanguage.h"
#include "language/interpreter/VQzConstantsManager.h"
#include "platform/fundus/VIntlMgr.h"
#include "platform/tagwork/VLocalizationManager.h"

using namespace nexa;

namespace {

VInMemoryDatabase* BuildDatabase() {
  auto* db = new VInMemoryDatabase;
  VInMemoryTable* customers = db->AddTable(kCustomers, VString("Customers"));
  customers->AddField(1, VString("ID"));
  customers->AddField(2, VString("Name"));
  customers->AddField(3, VString("City"));
  customers->AddField(4, VString("Alert"));
  VInMemoryTable* invoices = db->AddTable(kInvoices, VString("Invoices"));
  invoices->AddField(1, VString("Number"));
  invoices->AddField(2, VString("Total"));
  invoices->AddField(3, VString("Date"));
  VInMemoryTable* lines = invoices->AddField(4, VString("Lines"), true);
  lines->AddField(1, VString("Product"));
  lines->AddField(2, VString("Quantity"));
  lines->AddField(3, VString("Parts"), true)->AddField(1, VString("Code"));
  db->AddMethod(VString("Compute Total"));
  db->AddMethod(VString("Helper"));
  VInMemoryDatabase::MethodOptions noCode;
  noCode.hasCode = false;
  db->AddMethod(VString("No Code"), noCode);
  VInMemoryDatabase::MethodOptions web;
  web.actionURL = true;
  db->AddMethod(VString("Web Entry"), web);
  db->AddPluginCommand(12000, 3, VString("PL Draw"));
  db->AddPluginCommand(9000, 1, VString("Old Plugin Command"));
  return db;
}

}  // namespace

VInMemoryDatabase& TestDatabase() {
  static VInMemoryDatabase* db = BuildDatabase();
  return *db;
}

void SetUpParserTests() {
  static bool done = false;
  if (!done) {
    done = true;
    VIntlMgr* us = VIntlMgr::Create(1033);
    VIntlMgr::SetDefaultMgr(us);
    us->Release();

    const std::string resources = QZ_SOURCE_DIR "/app/Resources";
    auto* localizer = new VLocalizationManager(1033);
    EXPECT_EQ(localizer->LoadDefaultLocalizationFolders(resources), VE_OK);
    EXPECT_TRUE(VLegacyLanguage::Get().Init(localizer, false, resources));

    auto* texts = new VQzLocalizationManager;
    for (sLONG list : {sLONG(34), sLONG(872)}) {
      std::vector<VString> items;
      EXPECT_TRUE(localizer->LocalizeGroupOfStringsWithAStrSharpID(list, items)) << list;
      for (size_t i = 0; i < items.size(); ++i) texts->SetIndexedString(list, sLONG(i + 1), items[i]);
    }
    VQzLocalizationManager::SetApplicationManager(texts);
    texts->Release();

    VQzConstantList* constants = CreateConstantList(localizer);
    EXPECT_NE(constants, nullptr);
    VQzConstantsManager::Get()->AddConstantList(constants);
    if (constants) constants->Release();
    localizer->Release();
  }
  CParser::SetHostDatabase(&TestDatabase());
  CParser::FlushLanguageTexts();
}

std::vector<uint8_t> Hex(const std::string& text) {
  std::vector<uint8_t> out;
  unsigned value = 0;
  int digits = 0;
  for (char c : text) {
    int d = -1;
    if (c >= '0' && c <= '9') d = c - '0';
    if (c >= 'A' && c <= 'F') d = c - 'A' + 10;
    if (c >= 'a' && c <= 'f') d = c - 'a' + 10;
    if (d < 0) continue;
    value = value * 16 + unsigned(d);
    if (++digits == 2) {
      out.push_back(uint8_t(value));
      value = 0;
      digits = 0;
    }
  }
  return out;
}

std::string ToHex(const std::vector<uint8_t>& bytes) {
  std::string out;
  char buffer[4];
  for (uint8_t b : bytes) {
    std::snprintf(buffer, sizeof buffer, "%02X ", b);
    out += buffer;
  }
  if (!out.empty()) out.pop_back();
  return out;
}

std::vector<uint8_t> LineBytes(Handle line) {
  if (!line || !*line) return {};
  const auto* bytes = reinterpret_cast<const uint8_t*>(*line);
  return std::vector<uint8_t>(bytes, bytes + GetHandleSizeOrZero(line));
}

std::vector<uint8_t> TokenData(Handle handle) {
  const std::vector<uint8_t> line = LineBytes(handle);
  if (line.size() < 16) return {};
  const size_t length = size_t(line[2] | line[3] << 8);
  return std::vector<uint8_t>(line.begin() + 16, line.begin() + 16 + std::min(length, line.size() - 16));
}

Handle HandleOf(const std::vector<uint8_t>& bytes) {
  Handle h = NewHandleFilled(sLONG8(bytes.size()), 0);
  if (h && !bytes.empty()) std::memcpy(*h, bytes.data(), bytes.size());
  return h;
}

VString U(const char16_t* text) { return VString(reinterpret_cast<const UniChar*>(text)); }
