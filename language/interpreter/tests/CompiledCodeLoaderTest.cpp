#include <gtest/gtest.h>

#include <cstring>
#include <functional>

#include "language/interpreter/CompiledEntryTable.h"
#include "language/interpreter/CompiledServices.h"
#include "language/interpreter/CompiledTextServices.h"
#include "language/interpreter/VCompilerRuntimeError.h"
#include "language/interpreter/VDBLanguageContext_compiled.h"
#include "language/interpreter/VDBLanguageRoot_compiled.h"
#include "language/interpreter/tests/CompiledTestSupport.h"
#include "platform/fundus/VString.h"

using nexa::sLONG;
using nexa::uLONG;

namespace {

// Loads a program; the root or null, and the 'qzcm' codes pushed.
struct Loaded {
  VDBLanguageRoot_compiled* root = nullptr;
  std::vector<sLONG> codes;
  ~Loaded() {
    if (root) root->Release();
  }
};

void Load(TestDatabase& database, Loaded& out) {
  ErrorCapture errors;
  out.root = NewCompiledLanguageRoot(&database, nullptr);
  out.codes = errors.CodesOf(kCompiledCodeComponent);
}

// The bytes of a string cell of the image, as the compiler writes it.
void PutStringCell(CodeBytes& image, size_t at, int32_t length, uint32_t capacityWord, uint32_t poolIndex) {
  ValueCell cell;
  std::memset(&cell, 0, sizeof cell);
  cell.type = VT_UNITEXT;
  cell.u.unitext.length = length;
  cell.u.unitext.capacity = int32_t(capacityWord);
  cell.u.unitext.tag = poolIndex;
  std::memcpy(image.data() + at, &cell, sizeof cell);
}

}  // namespace

TEST(CompiledCodeLoader, HeaderMustBeExactly68Bytes) {
  for (size_t size : {size_t(67), size_t(69), size_t(20)}) {
    TestDatabase database;
    ProgramTables tables;
    tables.headerSize = size;
    InstallProgram(database, tables);
    Loaded loaded;
    Load(database, loaded);
    EXPECT_EQ(loaded.root, nullptr) << size;
    EXPECT_EQ(loaded.codes, std::vector<sLONG>{kCompiledErrBadResource}) << size;
  }
}

TEST(CompiledCodeLoader, CodeFormats) {
  struct Case {
    uLONG format;
    sLONG error;  // 0: loads
  } cases[] = {
      {38, 0}, {37, 0}, {0x80000000u | 38, 0}, {0x80000000u | 37, 0}, {36, kCompiledErrUnknownFormat},
      {39, kCompiledErrUnknownFormat}, {0x80000000u | 36, kCompiledErrUnknownFormat},
  };
  for (const Case& c : cases) {
    TestDatabase database;
    ProgramTables tables;
    tables.format = c.format;
    InstallProgram(database, tables);
    Loaded loaded;
    Load(database, loaded);
    if (c.error) {
      EXPECT_EQ(loaded.root, nullptr) << c.format;
      EXPECT_EQ(loaded.codes, std::vector<sLONG>{c.error}) << c.format;
      continue;
    }
    ASSERT_NE(loaded.root, nullptr) << c.format;
    EXPECT_TRUE(loaded.codes.empty());
    VDBLanguageContext* context = loaded.root->NewContext(nullptr, nullptr);
    ASSERT_NE(context, nullptr);
    EXPECT_EQ(AsCompiledContext(context)->GetFrame()->rangeChecking, (c.format >> 31) ? 1 : 0) << c.format;
    context->Release();
  }
}

TEST(CompiledCodeLoader, RequiredResourcesMissing) {
  for (sLONG id : {kCompiledHeaderId, kMethodIdentifiersId, kRequiredMethodsId, kExportedMethodsId, kRequiredComponentsId}) {
    TestDatabase database;
    InstallProgram(database, ProgramTables());
    database.Remove(kCompiledTablesType, id);
    Loaded loaded;
    Load(database, loaded);
    EXPECT_EQ(loaded.root, nullptr) << id;
    EXPECT_EQ(loaded.codes, std::vector<sLONG>{kCompiledErrBadResource}) << id;
  }
}

TEST(CompiledCodeLoader, HeaderCopyAndEntryTable) {
  for (uLONG services : {55u, 60u, 61u}) {
    TestDatabase database;
    ProgramTables tables;
    tables.serviceCount = services;
    tables.flags = 0;
    tables.methodIds = {101, 102, 103};
    database.fUnicode = false;
    InstallProgram(database, tables);
    Loaded loaded;
    Load(database, loaded);
    ASSERT_NE(loaded.root, nullptr);
    CompiledCodeHeader* header = loaded.root->GetHeader();
    EXPECT_EQ(reinterpret_cast<char*>(header), loaded.root->GetInterprocessArea() + tables.headerOffset);
    EXPECT_EQ(header->serviceCount, services);
    EXPECT_EQ(header->methodCount, 3u);
    EXPECT_EQ(header->reserved, 0x5A5A5A5Au);
    EXPECT_EQ(header->codeFormat, 38u);
    EXPECT_EQ(header->entryTable, reinterpret_cast<CompiledCodeAddress*>(header + 1));
    EXPECT_EQ(reinterpret_cast<void*>(header->slotCounters), static_cast<void*>(header->entryTable + services + 3));
    EXPECT_EQ(header->componentHeaders, nullptr);
    EXPECT_EQ(header->resolvedSlots, nullptr);

    const CompiledCodeAddress* table = GetCompiledServiceTable(false);
    for (uLONG slot = 0; slot < services; ++slot) {
      EXPECT_EQ(header->entryTable[slot], table[slot]) << slot;
      EXPECT_EQ(header->slotCounters[slot], 1) << slot;
    }
    // Method number 1 sits right after the services.
    for (uLONG k = 0; k < 3; ++k) {
      EXPECT_EQ(header->entryTable[services + k], reinterpret_cast<CompiledCodeAddress>(&LazyLinkStub));
      EXPECT_EQ(header->slotCounters[services + k], 0);
    }
    EXPECT_EQ(MethodSlot(header, 1), sLONG(services));
  }
}

TEST(CompiledCodeLoader, UnicodeCodeHasNoLegacyStringServices) {
  TestDatabase database;
  InstallProgram(database, ProgramTables());
  Loaded loaded;
  Load(database, loaded);
  ASSERT_NE(loaded.root, nullptr);
  const CompiledCodeAddress* slots = loaded.root->GetHeader()->entryTable;
  EXPECT_EQ(slots[5], nullptr);
  EXPECT_EQ(slots[19], nullptr);
  EXPECT_EQ(slots[7], reinterpret_cast<CompiledCodeAddress>(&CompiledConcatUniTexts));
  EXPECT_EQ(slots[17], reinterpret_cast<CompiledCodeAddress>(&CompiledIntegerProduct));
}

TEST(CompiledCodeLoader, OtherUnicodeModeLoadsWithError7) {
  TestDatabase database;
  ProgramTables tables;
  tables.flags = 0;
  InstallProgram(database, tables);
  Loaded loaded;
  Load(database, loaded);
  ASSERT_NE(loaded.root, nullptr);
  EXPECT_EQ(loaded.codes, std::vector<sLONG>{kCompiledErrOtherUnicodeMode});
  nexa::VString name;
  EXPECT_TRUE(loaded.root->GetLinkInfo() != nullptr);
}

TEST(CompiledCodeLoader, ErrorsNameTheDatabase) {
  TestDatabase database("Invoices");
  ErrorCapture errors;
  EXPECT_EQ(NewCompiledLanguageRoot(&database, nullptr), nullptr);
  ASSERT_NE(errors.Last(), nullptr);
  nexa::VString name;
  EXPECT_TRUE(errors.Last()->GetParameter("db_name", name));
  EXPECT_EQ(name, nexa::VString("Invoices"));
}

TEST(CompiledCodeLoader, HeaderMethodCountSizesTheTable) {
  TestDatabase database;
  ProgramTables tables;
  tables.methodIds = {7, 8, 9};
  tables.methodCount = 2;
  InstallProgram(database, tables);
  Loaded loaded;
  Load(database, loaded);
  ASSERT_NE(loaded.root, nullptr);
  EXPECT_EQ(loaded.root->CountCompiledMethodIds(), 3);
  EXPECT_TRUE(loaded.root->IsValidMethodNumber(2));
  EXPECT_FALSE(loaded.root->IsValidMethodNumber(3));
  EXPECT_EQ(loaded.root->GetCompiledMethodId(3), 9);
  EXPECT_EQ(loaded.root->GetCompiledMethodNumber(8), 2);
  EXPECT_EQ(loaded.root->GetCompiledMethodNumber(4000), 4000);
}

TEST(CompiledCodeLoader, StringCellsOfTheImage) {
  TestDatabase database;
  ProgramTables tables;
  InstallProgram(database, tables);
  CodeBytes image(size_t(CellSlot(4)), 0);
  const uint32_t kConstant = (24u << 16) | 12u;
  PutStringCell(image, size_t(CellSlot(0)), 3, 0, 2);          // "llo" from the pool
  PutStringCell(image, size_t(CellSlot(1)), 0, 0, 0);          // empty
  PutStringCell(image, size_t(CellSlot(2)), 1, kConstant, 0);  // the constant: a backslash
  image[size_t(CellSlot(3))] = VT_LONGINT;                    // not a string: left alone
  CodeBytes list;
  for (int k = 0; k < 4; ++k) Append32(list, uint32_t(CellSlot(k)));
  CodeBytes pool;
  for (char16_t c : std::u16string(u"Hello")) Append16(pool, c);
  database.Set(kCompiledTablesType, kInterprocessImageId, image);
  database.Set(kCompiledTablesType, kStringCellListId, list);
  database.Set(kCompiledTablesType, kStringPoolId, pool);

  nexa::uLONG tagBefore = nexa::VInlineString::tag;
  Loaded loaded;
  Load(database, loaded);
  ASSERT_NE(loaded.root, nullptr);
  char* area = loaded.root->GetInterprocessArea();
  auto cell = [area](int k) { return reinterpret_cast<ValueCell*>(area + CellSlot(k)); };
  EXPECT_EQ(GetTextPayloadRefCount(&cell(0)->u.unitext), 1);
  EXPECT_EQ(cell(0)->u.unitext.capacity, 3);
  nexa::VString text;
  TextPayloadToString(&cell(0)->u.unitext, text);
  EXPECT_EQ(text, nexa::VString("llo"));
  EXPECT_EQ(cell(1)->u.unitext.buffer, nullptr);
  EXPECT_EQ(cell(1)->u.unitext.length, 0);
  EXPECT_EQ(cell(1)->u.unitext.capacity, 0);
  TextPayloadToString(&cell(2)->u.unitext, text);
  EXPECT_EQ(text, nexa::VString("\\"));
  EXPECT_EQ(cell(3)->type, VT_LONGINT);
  // Each string cell took a tag, the empty one too.
  EXPECT_EQ(cell(0)->u.unitext.tag, tagBefore);
  EXPECT_EQ(cell(1)->u.unitext.tag, tagBefore + 1);
  EXPECT_EQ(cell(2)->u.unitext.tag, tagBefore + 2);
}

TEST(CompiledCodeLoader, ImageNeedsItsStringList) {
  TestDatabase database;
  InstallProgram(database, ProgramTables());
  CodeBytes image(size_t(CellSlot(1)), 0xAB);
  database.Set(kCompiledTablesType, kInterprocessImageId, image);
  Loaded loaded;
  Load(database, loaded);
  ASSERT_NE(loaded.root, nullptr);
  EXPECT_EQ(uint8_t(loaded.root->GetInterprocessArea()[0]), 0);  // the area stays zero-filled
  EXPECT_EQ(loaded.root->GetHeader()->entryTable[1],
            reinterpret_cast<CompiledCodeAddress>(&CompiledCompareReals));
}

TEST(CompiledCodeLoader, VariableCellsAreSetUp) {
  TestDatabase database;
  ProgramTables tables;
  sLONG base = sLONG(tables.headerOffset);
  tables.interprocessVariables = {
      {"ARR", CellSlot(0) - base, VT_ARRAY_LONGINT, true, 6},
      {"NAME", CellSlot(1) - base, VT_FIXED_STRING, false, 20},
      {"TOTAL", CellSlot(2) - base, VT_REAL, true},
  };
  InstallProgram(database, tables);
  Loaded loaded;
  Load(database, loaded);
  ASSERT_NE(loaded.root, nullptr);
  char* area = loaded.root->GetInterprocessArea();
  auto* array = reinterpret_cast<ValueCell*>(area + CellSlot(0));
  uint8_t pendingType = 0;
  nexa::sWORD parameter = 0;
  ASSERT_TRUE(GetPendingArray(array, &pendingType, &parameter));
  EXPECT_EQ(pendingType, VT_ARRAY_LONGINT);
  EXPECT_EQ(parameter, 6);
  EXPECT_EQ(array->marker, 0);
  EXPECT_EQ(GetCellStamp(array), 1u);
  auto* name = reinterpret_cast<ValueCell*>(area + CellSlot(1));
  EXPECT_EQ(name->type, VT_FIXED_STRING);
  EXPECT_EQ(name->marker, 3);
  EXPECT_EQ(name->u.fixedString.declaredLength, 20);
  auto* total = reinterpret_cast<ValueCell*>(area + CellSlot(2));
  EXPECT_EQ(total->type, VT_REAL);
  EXPECT_EQ(total->marker, 0);
}

// Every count, offset and index of the tables is checked against its block; a bad resource is
// refused with error 6 before anything is written.
TEST(CompiledCodeLoader, MalformedTablesAreRefused) {
  using TablesChange = std::function<void(ProgramTables&)>;
  using ResourceChange = std::function<void(TestDatabase&)>;
  struct Case {
    const char* what;
    TablesChange tables;
    ResourceChange resources;
  };
  const sLONG base = 4096;
  auto stringCell = [](int32_t length, uint32_t poolIndex, size_t poolUnits) {
    return [=](TestDatabase& d) {
      CodeBytes image(size_t(CellSlot(1)), 0);
      PutStringCell(image, size_t(CellSlot(0)), length, 0, poolIndex);
      CodeBytes list, pool;
      Append32(list, uint32_t(CellSlot(0)));
      for (size_t i = 0; i < poolUnits; ++i) Append16(pool, 'a');
      d.Set(kCompiledTablesType, kInterprocessImageId, image);
      d.Set(kCompiledTablesType, kStringCellListId, list);
      d.Set(kCompiledTablesType, kStringPoolId, pool);
    };
  };
  const Case cases[] = {
      {"service count 58", [](ProgramTables& s) { s.serviceCount = 58; }, nullptr},
      {"more methods than identifiers", [](ProgramTables& s) { s.methodCount = 5; }, nullptr},
      {"header copy past the area", [](ProgramTables& s) { s.interprocessAreaSize = s.headerOffset + 8; }, nullptr},
      {"frame past the process area", [](ProgramTables& s) { s.frameOffset = s.processAreaSize - 8; }, nullptr},
      {"variable count past its table",
       [=](ProgramTables& s) {
         s.interprocessVariables = {{"A", CellSlot(0) - base, VT_LONGINT}, {"B", CellSlot(1) - base, VT_LONGINT}};
       },
       [=](TestDatabase& d) {
         d.Set(kCompiledTablesType, kInterprocessVariablesId, VariableTable({{"A", CellSlot(0) - base, VT_LONGINT}}));
       }},
      {"variable outside the area", [=](ProgramTables& s) { s.interprocessVariables = {{"A", -base - 64, VT_LONGINT}}; },
       nullptr},
      {"variable on the entry table", [](ProgramTables& s) { s.interprocessVariables = {{"A", 96, VT_LONGINT}}; }, nullptr},
      {"process variable on the frame", [](ProgramTables& s) { s.processVariables = {{"P", 8, VT_LONGINT}}; }, nullptr},
      {"overlapping variables",
       [](ProgramTables& s) { s.processVariables = {{"P", CellSlot(0), VT_TEXT}, {"Q", CellSlot(0) + 8, VT_TEXT}}; },
       nullptr},
      {"misaligned variable", [](ProgramTables& s) { s.processVariables = {{"P", CellSlot(0) + 2, VT_LONGINT}}; }, nullptr},
      {"declared length above 255",
       [](ProgramTables& s) { s.processVariables = {{"P", CellSlot(0), VT_FIXED_STRING, false, 300}}; }, nullptr},
      {"string cell past the area", nullptr,
       [](TestDatabase& d) {
         CodeBytes list;
         Append32(list, 1u << 20);
         d.Set(kCompiledTablesType, kStringCellListId, list);
       }},
      {"string past the pool", nullptr, stringCell(4, 3, 5)},
      {"negative string length", nullptr, stringCell(-2, 0, 5)},
      {"string cell on a variable", [=](ProgramTables& s) { s.interprocessVariables = {{"T", CellSlot(0) - base, VT_UNITEXT}}; },
       stringCell(0, 0, 0)},
      {"image larger than the area", nullptr,
       [=](TestDatabase& d) {
         d.Set(kCompiledTablesType, kInterprocessImageId, CodeBytes(size_t(base) + 200, 0));
         d.Set(kCompiledTablesType, kStringCellListId, CodeBytes());
       }},
      {"method name past its pool", nullptr,
       [](TestDatabase& d) {
         CodeBytes table = MethodLinkTable({{1, 0, "Remote", {}}});
         Put32(table, 12 + 8, 200);
         d.Set(kCompiledTablesType, kRequiredMethodsId, table);
       }},
      {"signature past its pool", nullptr,
       [](TestDatabase& d) {
         CodeBytes table = MethodLinkTable({{1, 0, "Remote", {0x0900}}});
         Put32(table, 12 + 12, 2);
         d.Set(kCompiledTablesType, kExportedMethodsId, table);
       }},
      {"component count past its table", nullptr,
       [](TestDatabase& d) {
         CodeBytes table = ComponentLinkTable({{1, "Lib"}}, true);
         Put32(table, 0, 1000);
         d.Set(kCompiledTablesType, kRequiredComponentsId, table);
       }},
  };
  for (const Case& c : cases) {
    TestDatabase database;
    ProgramTables tables;
    if (c.tables) c.tables(tables);
    InstallProgram(database, tables);
    if (c.resources) c.resources(database);
    Loaded loaded;
    Load(database, loaded);
    EXPECT_EQ(loaded.root, nullptr) << c.what;
    EXPECT_EQ(loaded.codes, std::vector<sLONG>{kCompiledErrBadResource}) << c.what;
  }
}

TEST(CompiledCodeLoader, FormulaTable) {
  {
    TestDatabase database;
    InstallProgram(database, ProgramTables());
    database.Set(kCompiledTablesType, kFormulaTableId, CodeBytes(9, 0));
    Loaded loaded;
    Load(database, loaded);
    EXPECT_EQ(loaded.root, nullptr);
    EXPECT_TRUE(loaded.codes.empty());  // fails without an error of its own
  }
  TestDatabase database;
  InstallProgram(database, ProgramTables());
  Loaded loaded;
  Load(database, loaded);
  ASSERT_NE(loaded.root, nullptr);
  EXPECT_EQ(loaded.root->GetCompiledFormula(1), nullptr);
}
