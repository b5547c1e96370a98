// Seeds for the fuzz corpora, made by the program's own writers where it has them:
// `qz_fuzz_regressions --write-seeds FOLDER` writes FOLDER/NAME/seed-N for each target (run from
// the program's own folder, where it finds the sources as its test does). Each test build writes
// them into its fuzz/seeds, where the replay and the fuzzer take them beside the stored corpora,
// which keep only what the fuzzer found.
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "commands/CompressedBlob.h"
#include "design/DrawingObjects.h"
#include "fuzz/FuzzSeedFolder.h"
#include "design/FieldObject.h"
#include "design/GroupObject.h"
#include "design/TextObject.h"
#include "design/VLayoutDocument.h"
#include "design/VLayoutFrame.h"
#include "design/VLayoutWebView.h"
#include "design/VarObject.h"
#include "design/MethodText.h"
#include "design/debugger/watch/AWatch.h"
#include "design/debugger/watch/AWatchConstant.h"
#include "design/debugger/watch/AWatchDatabase.h"
#include "design/debugger/watch/AWatchExpression.h"
#include "design/debugger/watch/AWatchInformation.h"
#include "design/debugger/watch/AWatchList.h"
#include "design/debugger/watch/AWatchVariable.h"
#include "fuzz/FuzzLanguage.h"
#include "forms/records/VFormList.h"
#include "language/interpreter/VCommandTables.h"
#include "language/values/ArrayCells.h"
#include "language/values/HandleBufferIO.h"
#include "language/values/ValueCellSerializer.h"
#include "language/values/ValueCellStream.h"
#include "maintenance/archive/VArchiveStreamWrapper.h"
#include "platform/components/VZipComponent.h"
#include "platform/fundus/VPtrStream.h"
#include "platform/fundus/VTextConverters.h"
#include "platform/fundus/VValueBag.h"
#include "platform/pictor/VDrawSurface.h"
#include "platform/pictor/VGraphicContext.h"
#include "platform/pictor/VPicture.h"
#include "platform/pictor/VPictureCodecFactory.h"
#include "platform/pictor/VPictureData.h"
#include "platform/pictor/VPictureMetadata.h"
#include "platform/tagwork/VPreferenceKey.h"
#include "platform/vuzorere/quickdraw/QDPort.h"
#include "platform/tagwork/VPreferences.h"
#include "platform/tagwork/VRTFText.h"
#include "platform/tagwork/VSpanTextParser.h"
#include "plugins/chart/document/ChartFile.h"
#include "resources/VLegacyResourceFile.h"
#include "security/VSecurityLegacy.h"
#include "runtime/LegacyHandles.h"

namespace {

namespace fs = std::filesystem;
using SeedBytes = QzSeedBytes;

using SeedFolder = QzSeedFolder;

SeedBytes StreamContents(nexa::VPtrStream& stream) { return QzStreamContents(stream); }

void WriteJSONSeeds(const fs::path& root) {
  SeedFolder seeds(root, "json");
  for (const char* text : {"{\"a\":1,\"b\":[true,false,null],\"c\":{\"d\":\"\\u00e9\\n\"}}", "[1.5e300,-0,2e-308,\"x\"]",
                           "// a comment\n{ /* another */ \"k\": \"v\" }", "\"\\ud83d\\ude00\"", "", "  ", "12345678901234567890"})
    seeds.Add(std::string(text));
}

void AddValueSeed(SeedFolder& seeds, ValueCell* cell) {
  for (uint8_t form = 0; form < 4; ++form) {
    const bool stream = (form & 1) != 0, swap = (form & 2) != 0;
    SeedBytes bytes{form};
    if (stream) {
      nexa::VPtrStream out;
      out.OpenWriting();
      out.SetNeedSwap(swap);
      WriteValueCellToStream(&out, cell);
      out.CloseWriting();
      const SeedBytes written = StreamContents(out);
      bytes.insert(bytes.end(), written.begin(), written.end());
    } else {
      HandleBuffer buffer;
      InitHandleBuffer(&buffer, swap ? 1 : 0, 0);
      WriteValueCell(&buffer, cell);
      if (buffer.handle) bytes.insert(bytes.end(), *buffer.handle, *buffer.handle + buffer.length);
      DisposeHandleBuffer(&buffer);
    }
    seeds.Add(bytes);
  }
  ClearValueCell(cell);
}

void WriteValueSeeds(const fs::path& root) {
  SeedFolder seeds(root, "value_stream");
  ValueCell cell{};
  cell.type = VT_LONGINT;
  cell.u.longint = 123456;
  AddValueSeed(seeds, &cell);
  cell.type = VT_REAL;
  cell.u.real = -2.5;
  AddValueSeed(seeds, &cell);
  cell.type = VT_BOOLEAN;
  cell.u.boolean = 1;
  AddValueSeed(seeds, &cell);
  for (uint8_t kind : {VT_ARRAY_REAL, VT_ARRAY_INTEGER, VT_ARRAY_LONGINT, VT_ARRAY_DATE, VT_ARRAY_TEXT, VT_ARRAY_PICTURE,
                       VT_ARRAY_POINTER, VT_ARRAY_STRING, VT_ARRAY_BOOLEAN, VT_ARRAY_LONG8, VT_ARRAY_BLOB, VT_ARRAY_TIME,
                       VT_ARRAY_UNITEXT, VT_ARRAY_OBJECT}) {
    cell = ValueCell{};
    cell.type = VT_UNDEFINED;
    if (NewArrayCell(&cell, kind, kind == VT_ARRAY_STRING ? 12 : 0, 3) == 0) AddValueSeed(seeds, &cell);
  }
  // Kinds with payloads the writer has no maker for here: their byte layout, type byte first.
  const SeedBytes layouts[] = {
      {1, 0x21, 3, 0, 0, 0, 'a', 0, 'b', 0, 0xE9, 0},                // Unicode text
      {1, 0x02, 0xFF, 0xFF, 5, 0, 0, 0, 'h', 'e', 'l', 'l', 'o'},  // legacy text, long form
      {1, 0x1E, 4, 0, 0, 0, 1, 2, 3, 4},                            // BLOB
      {1, 0x17, 0, 5, 0, 3, 0},                                     // field pointer
      {1, 0x26, 7, 0, 0, 0, '{', '"', 'a', '"', ':', '1', '}'},    // object as JSON
  };
  for (const SeedBytes& bytes : layouts) seeds.Add(bytes);
}

void WriteArchiveSeeds(const fs::path& root) {
  SeedFolder seeds(root, "backup_archive");
  const fs::path work = fs::temp_directory_path() / ("qz-fuzz-seeds-" + std::to_string(::getpid()));
  fs::create_directories(work / "src" / "pics");
  {
    std::ofstream data(work / "src" / "Base.data", std::ios::binary);
    for (int i = 0; i < 300; ++i) data << "record " << i << " customer;";
    std::ofstream(work / "src" / "pics" / "p.bin", std::ios::binary) << std::string("\x01\x02\x03\xFF", 4);
  }
  struct Stack {
    nexa::sLONG compression, redundancy, interlacing;
  };
  for (const Stack& s : {Stack{0, 0, 0}, Stack{1, 0, 0}, Stack{2, 0, 0}, Stack{0, 1, 0}, Stack{0, 0, 1}, Stack{1, 2, 1}}) {
    const fs::path archive = work / "B[0001].QBK";
    fs::remove(archive);
    VArchiveStreamWrapper writer;
    writer.fCompression = s.compression;
    writer.fRedundancy = s.redundancy;
    writer.fInterlacing = s.interlacing;
    writer.fSegmentSize = 0;
    writer.SetDestinationFile(archive.string());
    writer.SetRelativeFolderSource((work / "src").string());
    writer.AddFile((work / "src" / "Base.data").string(), "DataFile");
    writer.AddFolder((work / "src" / "pics").string(), "ED");
    if (writer.Proceed() != nexa::VE_OK) continue;
    std::ifstream in(archive, std::ios::binary);
    SeedBytes bytes{0};
    bytes.insert(bytes.end(), std::istreambuf_iterator<char>(in), {});
    seeds.Add(bytes);
  }
  fs::remove_all(work);
}

void WriteChartSeeds(const fs::path& root) {
  using namespace qzchart;
  SeedFolder seeds(root, "chart_document");
  std::unique_ptr<ChartDocument> document = ChartDocument::New();
  seeds.Add(WriteChartStream(*document));
  for (uint8_t kind : {kText, kRectangle, kOval, kLine, kGraph, kDataFrame, kGroup, kPolygon})
    if (std::unique_ptr<ChartObject> object = NewChartObject(kind)) document->objects.push_back(std::move(object));
  seeds.Add(WriteChartStream(*document));
  Bytes block = {'P', 'I', 'C', 'T'};
  AppendChartBlock(block, document.get(), nullptr, true);
  seeds.Add(block);
  // A printed page as the plug-in hands it over.
  vuzorere::QDPort port;
  port.OpenPicture(vuzorere::QDRect{0, 0, 100, 200});
  port.FrameRect(vuzorere::QDRect{10, 10, 60, 120});
  port.MoveTo(20, 40);
  port.DrawString("Q1");
  seeds.Add(port.ClosePicture()->Serialize());
}

void WritePictureSeeds(const fs::path& root) {
  using namespace nexa;
  SeedFolder seeds(root, "picture");
  VRefPtr<VDrawSurface> surface = VRefPtr<VDrawSurface>::Adopt(VDrawSurface::Create(6, 4));
  {
    VRefPtr<VGraphicContext> gc = VRefPtr<VGraphicContext>::Adopt(VGraphicContext::Create(surface.Get()));
    gc->SetFillColor(VColor(255, 0, 0));
    gc->FillRect(VRect(0, 0, 3, 4));
    gc->SetFillColor(VColor(0, 0, 255, 128));
    gc->FillRect(VRect(3, 0, 3, 2));
    gc->Flush();
  }
  VRefPtr<VPictureData> pixels = VRefPtr<VPictureData>::Adopt(VPictureData_Bitmap::CreateFromSurface(surface.Get()));
  VPictureCodecFactoryRef factory;
  std::vector<SeedBytes> encoded;
  for (const char* id : {sCodec_png, sCodec_jpg, sCodec_gif, sCodec_bmp}) {
    VRefPtr<VPictureCodec> codec = VRefPtr<VPictureCodec>::Adopt(factory->RetainDecoderByIdentifier(VString(id)));
    SeedBytes out;
    if (codec && codec->Encode(*pixels, nullptr, out) == VE_OK) {
      seeds.Add(out);
      encoded.push_back(out);
    }
  }
  // Real metadata blocks in the pictures that carry them, as the metadata commands write them.
  SeedFolder metadataSeeds(root, "picture_metadata");
  VValueBag metadata;
  const auto set = [&metadata](const char* group, const char* key, std::vector<VString> values) {
    SetPictureMetadataItem(metadata, VString(group), VString(key), values);
  };
  set("IPTC", "Keywords", {VString("shop"), VString("sign")});
  set("IPTC", "Caption", {VString("A caption")});
  set("IPTC", "City", {VString("Lyon")});
  set("IPTC", "DateCreated", {VString("2024-05-06")});
  set("TIFF", "Make", {VString("Camera")});
  set("TIFF", "Model", {VString("One")});
  set("TIFF", "Orientation", {VString("6")});
  set("TIFF", "DateTime", {VString("2024:05:06 07:08:09")});
  set("TIFF", "XResolution", {VString("72/1")});
  set("EXIF", "ExposureTime", {VString("1/60")});
  set("EXIF", "FNumber", {VString("28/10")});
  set("EXIF", "ISOSpeedRatings", {VString("200")});
  set("EXIF", "DateTimeOriginal", {VString("2024:05:06 07:08:09")});
  set("EXIF", "UserComment", {VString("charset=Ascii a comment")});
  set("GPS", "LatitudeRef", {VString("N")});
  set("GPS", "Latitude", {VString("45/1 45/1 0/1")});
  set("GPS", "LongitudeRef", {VString("E")});
  set("GPS", "Longitude", {VString("4/1 50/1 30/1")});
  set("GPS", "Altitude", {VString("170/1")});
  for (const SeedBytes& picture : encoded) {
    SeedBytes with = picture;
    if (WritePictureMetadata(with, metadata) == VE_OK) metadataSeeds.Add(with);
  }
  seeds.Add(std::string("<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"8\" height=\"6\"><rect width=\"4\" height=\"6\" "
                        "fill=\"#f00\"/><text x=\"1\" y=\"5\">a</text></svg>"));
  if (encoded.size() >= 2) {
    VPicture both;
    both.FromData(encoded[0].data(), encoded[0].size());
    VPicture second;
    second.FromData(encoded[1].data(), encoded[1].size());
    VRefPtr<VPictureData> data = VRefPtr<VPictureData>::Adopt(second.RetainNthPictData(1));
    both.AppendPictData(data.Get(), false);
    both.SetSourceFileName(VString("both.pic"));
    SeedBytes blob;
    if (both.SaveToBlob(blob) == VE_OK) seeds.Add(blob);
  }
}

void WriteHTTPSeeds(const fs::path& root) {
  SeedFolder seeds(root, "http_request");
  seeds.Add(std::string("GET /index.html?a=1&b=%41 HTTP/1.1\r\nHost: x\r\nCookie: QZSID=abc; other=1\r\n\r\n"));
  seeds.Add(std::string("POST /form HTTP/1.1\r\nHost: x\r\nContent-Type: application/x-www-form-urlencoded; charset=utf-8\r\n"
                        "Content-Length: 17\r\n\r\nname=J%C3%A9+d&x=\r\n"));
  seeds.Add(std::string("POST /up HTTP/1.1\r\nHost: x\r\nContent-Type: multipart/form-data; boundary=XyZ\r\n"
                        "Transfer-Encoding: chunked\r\n\r\n"
                        "7a\r\n--XyZ\r\nContent-Disposition: form-data; name=\"f\"; filename=\"a.txt\"\r\n"
                        "Content-Type: text/plain; charset=iso-8859-1\r\n\r\nhello\r\n--XyZ--\r\n\r\n0\r\n\r\n"));
  seeds.Add(std::string("GET / HTTP/1.1\r\nAuthorization: Basic dXNlcjpwYXNz\r\n\r\n"
                        "GET /a HTTP/1.0\r\nAuthorization: Digest username=\"u\", realm=\"r\", nonce=\"n\", uri=\"/a\", "
                        "response=\"0123\", qop=auth, nc=00000001, cnonce=\"c\"\r\n\r\n"));
}

void WriteTextSeeds(const fs::path& root) {
  using namespace nexa;
  SeedFolder converted(root, "text_convert");
  const VString sample("Caf\u00e9 \u00df\u00f1 \u20ac \u0416 \u03a9 \u05d0 \u0e01 \u65e5\u672c \ud55c \U0001F600");
  // The first byte picks the set: the target's table in text_convert.cpp, in its order.
  const CharSet sets[] = {VTC_DEFAULT_TEXT, VTC_UTF_16_BIGENDIAN, VTC_UTF_16_SMALLENDIAN, VTC_UTF_32_BIGENDIAN,
                          VTC_UTF_32_SMALLENDIAN, VTC_UCS_4_BIGENDIAN, VTC_UCS_4_SMALLENDIAN, VTC_UTF_8, VTC_UTF_7,
                          VTC_MAC_ROMAN, VTC_MAC_CENTRAL_EUROPE, VTC_WINDOWS_1252, VTC_SHIFT_JIS};
  for (uint8_t i = 0; i < sizeof sets / sizeof sets[0]; ++i) {
    std::vector<char> bytes;
    VTextConverters::Get()->ConvertFromVString(sample, sets[i] == VTC_DEFAULT_TEXT ? VTC_UTF_8 : sets[i], bytes);
    SeedBytes seed{i};
    seed.insert(seed.end(), bytes.begin(), bytes.end());
    converted.Add(seed);
  }

  SeedFolder markup(root, "markup");
  auto add = [&markup](uint8_t reader, const VString& text) {
    const std::string utf8 = text.ToUTF8();
    SeedBytes seed{reader};
    seed.insert(seed.end(), utf8.begin(), utf8.end());
    markup.Add(seed);
  };
  std::ifstream xliff(fs::path(QZ_SOURCE_DIR) / "app" / "Resources" / "en.lproj" / "QzListBox.xlf", std::ios::binary);
  SeedBytes xliffSeed{0};
  xliffSeed.insert(xliffSeed.end(), std::istreambuf_iterator<char>(xliff), {});
  markup.Add(xliffSeed);
  VRefPtr<VPreferences> preferences = VRefPtr<VPreferences>::Adopt(new VPreferences());
  preferences->SetLongPref(VPreferenceKey("size", "window/main", sLONG(0)), 12);
  preferences->SetBooleanPref(VPreferenceKey("shown", "window/main", false), true);
  preferences->SetStringPref(VPreferenceKey("name", "general", ""), VString("A & <b>"));
  VString xml;
  preferences->SaveToXML(xml);
  add(1, xml);
  VValueBag bag;
  bag.SetString(VString("name"), VString("value \"quoted\""));
  bag.AddElement(VString("child"))->SetString(VString("n"), VString("1"));
  VString bagXML;
  bag.DumpXML(bagXML, VString("root"), true);
  add(2, bagXML);
  std::vector<VTextStyle> styles(2);
  styles[0].SetRange(0, 4);
  styles[0].SetBold(true);
  styles[1].SetRange(2, 9);
  styles[1].SetColor(VColor(200, 0, 0));
  styles[1].SetFontName(VString("Arial"));
  VString span, rtf;
  VSpanTextParser::Get()->Generate(VString("Some text\rmore"), styles, span);
  add(3, span);
  WriteRTF(VString("Some text\rmore"), styles, {}, rtf);
  add(4, rtf);
  add(5, VString("<?xml version=\"1.0\"?><!DOCTYPE a [<!ENTITY e \"x\">]><a b=\"1\"><c>&e;</c><![CDATA[d]]></a>"));

  SeedFolder xmlSeeds(root, "xml");
  for (const char* text : {"<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<!DOCTYPE r [<!ENTITY e \"entity\">]>\n"
                           "<r xmlns:q=\"urn:q\" a=\"1\"><q:c b=\"&amp;&e;\">text<![CDATA[<raw>]]></q:c><?pi data?>"
                           "<!-- comment --><empty/></r>",
                           "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><a>\xe9t\xe9</a>",
                           "<root><list><item n=\"1\"/><item n=\"2\">two</item></list></root>"})
    xmlSeeds.Add(std::string(text));
  {
    std::vector<char> utf16;
    VTextConverters::Get()->ConvertFromVString(VString("<?xml version=\"1.0\" encoding=\"UTF-16\"?><a>b</a>"),
                                               VTC_UTF_16_SMALLENDIAN, utf16);
    SeedBytes seed{0xFF, 0xFE};
    seed.insert(seed.end(), utf16.begin(), utf16.end());
    xmlSeeds.Add(seed);
  }

  SeedFolder sql(root, "sql_text");
  for (const char* text : {"SELECT a, b FROM t WHERE c = :v AND d > 3 ORDER BY a;",
                           "INSERT INTO t (a, b) VALUES (1, 'it''s'); UPDATE t SET a = a + 1 WHERE b LIKE '%x%'",
                           "CREATE TABLE IF NOT EXISTS \"T 2\" (id INT NOT NULL UNIQUE, name VARCHAR(20)); DROP TABLE x",
                           "DELETE FROM t WHERE id IN (SELECT id FROM u) -- comment\n/* block */",
                           "SELECT {FN Twice({fn \"Inner\"(a, :$x) AS INT}) AS NUMERIC} FROM t WHERE {FN [A b]() AS BOOLEAN}"}) {
    sql.Add(std::string("\0", 1) + text);
  }
  const std::string request = "{\"request\":\"execute\",\"sql\":\"SELECT 1\",\"parameters\":{\"v\":1}}";
  std::string wire = "\x01";
  wire += std::string{char(0), char(0), char(0), char(request.size())} + request;
  sql.Add(wire);
}

// A form list of three forms with its defaults, as stored and in the other byte order, and a
// list of the previous format (6-byte header, 270-byte entries).
void WriteFormListSeeds(const fs::path& root) {
  using namespace nexa;
  SeedFolder seeds(root, "form_list");
  VFormList* list = VFormList::FromBlock(std::vector<uBYTE>(kFormListHeaderSize + kFormEntrySize, 0));
  list->AddForm(101, VString("Input"), 3);
  list->AddForm(102, VString("Output"), 0);
  list->AddForm(103, VString("(Hidden)"), 7);
  const sLONG input = 101, output = 102;
  list->SetSelectedForms(&output, &input);
  list->UpdateHiddenFlags();
  for (uint8_t how : {0, 1}) {
    std::vector<uBYTE> block = list->GetBlock();
    if (how) SwapFormListResource(block, false);
    SeedBytes bytes{how, 0, 0};
    bytes.insert(bytes.end(), block.begin(), block.end());
    seeds.Add(bytes);
  }
  delete list;
  SeedBytes legacy{2, 15, 15, 0, 2, 0, 1, 0, 2};
  for (uint8_t n = 1; n <= 2; ++n) {
    SeedBytes entry(270, 0);
    entry[0] = 5;
    for (int i = 0; i < 5; ++i) entry[size_t(1 + i)] = uint8_t("Form1"[i] + (i == 4 ? n - 1 : 0));
    entry[33] = n;
    entry[192] = 0x36, entry[193] = 0x35;  // 13877: the entry has a type and help reference
    entry[197] = n;
    entry[219] = 1, entry[221] = 1;
    legacy.insert(legacy.end(), entry.begin(), entry.end());
  }
  seeds.Add(legacy);
}

// A layout of two pages with objects whose chunks hold counts, texts, nested groups and bags,
// saved in both byte orders, and its objects as the clipboard's.
void WriteLayoutSeeds(const fs::path& root) {
  using namespace nexa;
  SeedFolder seeds(root, "layout");
  SeedFolder chunks(root, "iff_chunks");  // the chunk engine reads them as well
  for (bool otherOrder : {false, true}) {
    auto* document = new VLayoutDocument(nullptr, 0, 0, nullptr, false);
    document->AddPage();
    document->AddPage();
    auto add = [&](LayoutObject* o, const char* name) {
      o->name = VString(name);
      o->bounds = {10, 10, 40, 100};
      document->AppendObject(o);
      return o;
    };
    static_cast<TextObject*>(add(new TextObject(document), "T"))->labelText = VString("label");
    auto* group = static_cast<GroupObject*>(add(new GroupObject(document), "G"));
    auto* member = new OvalObject(document);
    member->bounds = {1, 1, 5, 5};
    group->AdoptMembers(member, member);
    auto* field = static_cast<FieldObject*>(add(new FieldObject(document), "F"));
    field->entryFilter = VString("&9");
    field->MakeEntryAttributes().defaultValueText = VString("none");
    auto* variable = static_cast<VarObject*>(add(new VarObject(document), "V"));
    variable->variableName = VString("v");
    variable->defaultValuesText = VString("a\rb");
    auto* list = static_cast<VLayoutGrid*>(add(new VLayoutGrid(document), "L"));
    list->view = VRefPtr<VValueBag>::Adopt(new VValueBag);
    list->view->AddElement(VString("column"))->SetString(VString("name"), VString("c"));
    list->RebuildParts();
    add(new VLayoutWebView(document), "W");
    // The form record with its layers and markers, as the form editor stores it.
    VFormProperties& record = document->GetProperties();
    record.version = 2;
    record.menuBarId = 2;
    record.layerNames[1] = VString("front");
    record.markers[0] = 240;
    record.breakCount = 1;
    SeedBytes out;
    document->Save(out, false, otherOrder);
    seeds.Add(out);
    chunks.Add(out);
    // The objects as the clipboard holds them.
    if (!otherOrder) {
      SeedBytes scrap;
      WriteObjectChain(scrap, *document, document->GetPageFirstObject(-1), false);
      seeds.Add(scrap);
    }
    document->Release();
  }
}

// Structures of the previous format: the main record, table names and two table definitions, one
// with a subtable field (whose definition holds another), big-endian as they were stored.
void WriteLegacyStructureSeeds(const fs::path& root) {
  SeedFolder seeds(root, "legacy_structure");
  auto put16 = [](SeedBytes& b, size_t at, int v) {
    if (b.size() < at + 2) b.resize(at + 2);
    b[at] = uint8_t(v >> 8);
    b[at + 1] = uint8_t(v);
  };
  auto putName = [](SeedBytes& b, size_t at, const std::string& name) {
    if (b.size() < at + 32) b.resize(at + 32);
    b[at] = uint8_t(name.size());
    std::copy(name.begin(), name.end(), b.begin() + long(at + 1));
  };
  struct FieldSeed {
    const char* name;
    uint8_t type;
    int subtable;
  };
  auto definition = [&](const std::vector<FieldSeed>& fields) {
    SeedBytes def(30 + 66 * fields.size(), 0);
    put16(def, 0, int(fields.size()));
    for (size_t j = 0; j < fields.size(); ++j) {
      putName(def, 30 + 66 * j, fields[j].name);
      def[30 + 66 * j + 32] = fields[j].type;
      put16(def, 30 + 66 * j + 48, fields[j].subtable);
    }
    return def;
  };
  for (int variant = 0; variant < 2; ++variant) {
    auto file = nexa::VRefPtr<VLegacyResourceFile>::Adopt(new VLegacyResourceFile);
    file->SetReadOnly(false);
    SeedBytes main(64 + 14 * 3, 0);
    put16(main, 0, 2);
    put16(main, 10, 4444);
    put16(main, 64 + 14, 130);
    put16(main, 64 + 28, 131);
    SeedBytes names;
    putName(names, 0, "Orders");
    putName(names, 32, "Customers");
    const SeedBytes orders = definition({{"id", 9, 0}, {"Lines-2", 7, 200}, {"note", 2, 0}});
    const SeedBytes customers = definition({{"name", 0, 0}});
    const SeedBytes lines = definition({{"qty", 8, 0}, {"parts", 7, 201}});
    const SeedBytes groups = {0, 253, 0, 1, 0, 131, 0xFF, 0xFF};
    const nexa::OsType table = nexa::MakeOsType('F', 'I', 'Q', 'Z');
    file->AddResource(nexa::MakeOsType('P', 'R', 'Q', 'Z'), 0, nexa::VString(), main.data(), main.size());
    file->AddResource(nexa::MakeOsType('W', 'N', 'Q', 'Z'), 0, nexa::VString(), names.data(), names.size());
    file->AddResource(table, 130, nexa::VString(), orders.data(), orders.size());
    file->AddResource(table, 131, nexa::VString(), customers.data(), customers.size());
    file->AddResource(table, 200, nexa::VString(), lines.data(), lines.size());
    if (variant == 1) {
      file->AddResource(table, 201, nexa::VString(), customers.data(), customers.size());
      file->AddResource(nexa::MakeOsType('#', 'G', 'R', 'P'), 0, nexa::VString(), groups.data(), groups.size());
    }
    seeds.Add(file->Flatten());
  }
}

// Resources of a structure of the previous format, big-endian as stored, each behind the byte
// that picks its type (the target's table) and its id: a menu of two items, a bar and the bar
// list, a filter, a choice list directory, a comment, a style sheet, a users' block, a group list
// and a character set.
void WriteConversionResourceSeeds(const fs::path& root) {
  SeedFolder seeds(root, "conversion_resources");
  auto word = [](SeedBytes& b, int v) { b.insert(b.end(), {uint8_t(v >> 8), uint8_t(v)}); };
  auto text = [](SeedBytes& b, const std::string& t, size_t capacity) {
    SeedBytes field(capacity, 0);
    field[0] = uint8_t(t.size());
    std::copy(t.begin(), t.end(), field.begin() + 1);
    b.insert(b.end(), field.begin(), field.end());
  };
  auto add = [&](int pick, int id, const SeedBytes& body) {
    SeedBytes b{uint8_t(pick)};
    word(b, id);
    b.insert(b.end(), body.begin(), body.end());
    seeds.Add(b);
  };
  SeedBytes menu(24 + 86 * 2, 0);
  menu[1] = 2, menu[2] = 4;
  std::memcpy(&menu[3], "File", 4);
  const struct {
    const char* label;
    const char* method;
    int flags, key, action;
  } items[] = {{":131,19", "", 0x0100, 0, 0}, {"Quit", "DoQuit", 0x0100 | 0x0080 | 0x0001, 'Q', -3}};
  for (size_t i = 0; i < 2; ++i) {
    const size_t at = 24 + 86 * i;
    menu[at] = uint8_t(std::strlen(items[i].label));
    std::memcpy(&menu[at + 1], items[i].label, menu[at]);
    menu[at + 32] = uint8_t(std::strlen(items[i].method));
    std::memcpy(&menu[at + 33], items[i].method, menu[at + 32]);
    menu[at + 64] = uint8_t(items[i].flags >> 8), menu[at + 65] = uint8_t(items[i].flags);
    menu[at + 68] = uint8_t(items[i].key);
    menu[at + 74] = uint8_t(items[i].action >> 8), menu[at + 75] = uint8_t(items[i].action);
  }
  add(0, 7, menu);
  add(0x20, 7, menu);  // a release of negative actions
  SeedBytes bar;
  for (int v : {2, 0, 0, 0, 0, 0, 7, 0, 0, 0, 0, 0}) word(bar, v);
  add(1, 201, bar);
  SeedBytes bars;
  for (int v : {3, -1, 200, 201}) word(bars, v);
  add(2, 0, bars);
  SeedBytes filters;
  word(filters, 1);
  SeedBytes filter(114, 0);
  filter[0] = 3, std::memcpy(&filter[1], "Zip", 3);
  filter[32] = 5, std::memcpy(&filter[33], "&9###", 5);
  filters.insert(filters.end(), filter.begin(), filter.end());
  add(3, 0, filters);
  SeedBytes directory;
  for (int v : {2, 0, 0}) word(directory, v);
  for (const auto& [name, id] : {std::pair<std::string, int>{"Colors", 5}, {"Sizes", 9}}) {
    text(directory, name, 32);
    word(directory, id);
  }
  add(4, 0, directory);
  SeedBytes comment{'F', 'O', 'H', 'E', 0, 0, 0, 128, 0, 0, 0, 22};
  for (int v : {1, 0, 0, 14, 11, 0, 0x0100, 12, 0, 0, 0}) word(comment, v);
  comment.insert(comment.end(), {0, 0, 0, 6, 'T', 'o', 't', 'a', 'l', 's'});
  comment.insert(comment.end(), 16, 0);
  add(6, 3, comment);
  SeedBytes sheets;
  for (int v : {1, 376}) word(sheets, v);
  SeedBytes sheet(376, 0);
  sheet[0] = 5, std::memcpy(&sheet[1], "Title", 5);
  sheet[33] = 7, sheet[35] = 5;
  for (size_t part = 0; part < 5; ++part) {
    const size_t at = 36 + 68 * part;
    sheet[at] = 5, std::memcpy(&sheet[at + 1], "Arial", 5);
    sheet[at + 66] = 18, sheet[at + 67] = 1;
  }
  sheets.insert(sheets.end(), sheet.begin(), sheet.end());
  add(9, 128, sheets);
  SeedBytes users;
  for (int v : {0xA0A0, 2, 1}) word(users, v);
  for (const auto& [name, password] : {std::pair<std::string, std::string>{"Designer", ""}, {"Ann", "secret"}}) {
    word(users, 0), word(users, 0);
    text(users, name, 32);
    SeedBytes secret(16, 0);
    secret[0] = uint8_t(password.size());
    std::copy(password.begin(), password.end(), secret.begin() + 1);
    ApplyLegacyKey(LegacyPasswordKey(), secret.data(), secret.size());
    users.insert(users.end(), secret.begin(), secret.end());
    text(users, "", 32);
    users.insert(users.end(), 16, 0);
    for (int v : {1, 1, 1, 2001, 0, 0}) word(users, v);
  }
  word(users, 0);
  text(users, "Sales", 32);
  word(users, 0), word(users, 1);
  ApplyLegacyKey(LegacyBlockKey(), users.data(), users.size());
  add(10, 0, users);
  SeedBytes groups;
  for (int v : {252, 1, 130, 2, 5, -1}) word(groups, v);
  add(14, 0, groups);
  add(12, -1, {0, 0, 0, 12});
  // A method of one line: a long integer constant, a text constant, the end of the line.
  SeedBytes method;
  for (int v : {0x5645, 0x5253, 0x494F, 12, -1, 16 + 14 + 2, 0, 14, 0, 0, 0x5645, 0x5253, 0x494F, 12}) word(method, v);
  method.insert(method.end(), {2, 0, 9, 0, 0, 0, 0, 42, 2, 0, 0, 0, 1, 'a', 8, 0});
  add(17, 3, method);
  SeedBytes methodList;
  text(methodList, "Figures", 32);
  for (int v : {3, 0, -1, 0, 0, 0}) word(methodList, v);
  add(18, 0, methodList);
  SeedBytes forms;
  for (int v : {0, 1, 0, 1, 0, 1}) word(forms, v);
  SeedBytes form(282, 0);
  form[0] = 5, std::memcpy(&form[1], "Entry", 5);
  form[35] = 200;
  forms.insert(forms.end(), form.begin(), form.end());
  add(19, 130, forms);
  SeedBytes pictures;
  word(pictures, 1);
  text(pictures, "Logo", 32);
  word(pictures, 128);
  add(20, 128, pictures);
  // A form of object records: one page, a rectangle and a text.
  SeedBytes records{13, 0};
  word(records, 1);
  records.insert(records.end(), {2, 0});
  for (int v : {5, 6, 25, 106, 1, 0}) word(records, v);
  records.insert(records.end(), {1, 0}), records.insert(records.end(), 16, 0xFF), word(records, 3), word(records, 4);
  records.insert(records.end(), {5, 0});
  for (int v : {30, 6, 50, 106}) word(records, v);
  records.insert(records.end(), 8, 0), records.insert(records.end(), {1, 0});
  for (int v : {3, 10, 0, 0, 0, 2}) word(records, v);
  records.insert(records.end(), {'a', 'b', 0, 0});
  add(15, 7, records);
  SeedBytes methods;
  for (int v : {3, -1, 7, 8, 9}) word(methods, v);
  add(13, 0, methods);
}

// Legacy resource files as the resource commands write them: a 20 x 10 'PICT' with the 'MASK'
// of its id that keeps a corner, a 4 x 2 colour icon, string lists, a string and a text, with
// names and attribute bits.
void WriteLegacyResourceFileSeeds(const fs::path& root) {
  using nexa::MakeOsType;
  using nexa::VString;
  QzSeedFolder seeds(root, "legacy_resource_file");
  const SeedBytes pict = {0x00, 0x20, 0, 0, 0, 0, 0, 10, 0, 20, 0x00, 0x11, 0x02, 0xFF, 0x0C, 0x00, 0x00, 0xFF};
  SeedBytes mask = {0, 2, 0, 0, 0, 0, 0, 5, 0, 8};
  for (int row = 0; row < 5; ++row) mask.insert(mask.end(), {0xFF, 0});
  SeedBytes icon;
  auto word = [&icon](unsigned w) { icon.push_back(uint8_t(w >> 8)), icon.push_back(uint8_t(w)); };
  auto bitmap = [&word](unsigned rowBytes) { word(0), word(0), word(rowBytes), word(0), word(0), word(2), word(4); };
  bitmap(0x8000 | 4);  // pixel map: 8 bits a pixel
  for (unsigned w : {0, 0, 0, 0, 0x48, 0, 0x48, 0, 0, 8, 1, 8, 0, 0, 0, 0, 0, 0}) word(w);
  bitmap(2);  // mask
  bitmap(2);  // one-bit icon
  word(0), word(0);
  icon.insert(icon.end(), {0xF0, 0, 0xC0, 0, 0xFF, 0xFF, 0xFF, 0xFF});
  for (unsigned w : {0, 0, 0, 1, 7, 0xFFFF, 0, 0, 2, 0, 0, 0xFFFF}) word(w);  // two colours
  icon.insert(icon.end(), {7, 2, 7, 2, 2, 7, 2, 7});
  const auto list = [](std::initializer_list<std::string> strings) {
    SeedBytes b = {0, uint8_t(strings.size())};
    for (const std::string& text : strings) {
      b.push_back(uint8_t(text.size()));
      b.insert(b.end(), text.begin(), text.end());
    }
    return b;
  };
  struct Resource {
    nexa::OsType type;
    nexa::sWORD id;
    const char* name;
    uint8_t attributes;
    SeedBytes data;
  };
  const std::vector<std::vector<Resource>> files = {
      {{MakeOsType('P', 'I', 'C', 'T'), 9, "Nine", 0x20, pict},
       {MakeOsType('M', 'A', 'S', 'K'), 9, "", 0, mask},
       {MakeOsType('c', 'i', 'c', 'n'), 3, "icon", 0, icon},
       {MakeOsType('P', 'I', 'C', 'T'), 10, "", 0, pict}},
      {{MakeOsType('S', 'T', 'R', '#'), 128, "list", 0x20, list({"one", "two", "", "caf\x8e"})},
       {MakeOsType('S', 'T', 'R', ' '), 129, "", 0, {5, 'h', 'e', 'l', 'l', 'o'}},
       {MakeOsType('T', 'E', 'X', 'T'), 130, "text", 0x08, {'s', 'o', 'm', 'e', '\r'}}},
      {{MakeOsType('S', 'T', 'R', '#'), 1, "", 0, list({"x"})},
       {MakeOsType('c', 'i', 'c', 'n'), 128, "", 0x40, icon},
       {MakeOsType('M', 'A', 'S', 'K'), 128, "", 0, mask}},
      {{MakeOsType('T', 'E', 'X', 'T'), 1, "", 0, {}}}};
  for (const std::vector<Resource>& resources : files) {
    auto file = nexa::VRefPtr<VLegacyResourceFile>::Adopt(new VLegacyResourceFile);
    file->SetReadOnly(false);
    for (const Resource& r : resources) {
      file->AddResource(r.type, r.id, VString(r.name), r.data.data(), r.data.size());
      if (r.attributes) file->SetResourceAttributes(r.type, r.id, r.attributes);
    }
    seeds.Add(file->Flatten());
  }
}

// BLOBs compressed by the program (both methods, one chunk and several) and by gzip, each as it
// is (mode 0) and with its checksums made right by the target (mode 1); and bytes to compress.
void WriteCompressedBlobSeeds(const fs::path& root) {
  SeedFolder seeds(root, "compressed_blob");
  std::string text;
  for (int i = 0; i < 40; ++i) text += "Invoice " + std::to_string(i) + ": 12 chairs, 3 tables;\n";
  std::string large;
  for (int i = 0; i < 7000; ++i) large += char('a' + (i * i) % 26);
  for (const std::string* data : {&text, &large})
    for (nexa::sLONG method : {kBlobMethodAR, kBlobMethodLZ3A}) {
      Handle h = NewHandleChecked(nexa::sLONG8(data->size() * (data == &large ? 5 : 1)));
      for (nexa::sLONG8 at = 0; at < GetHandleSizeOrZero(h); at += nexa::sLONG8(data->size()))
        std::memcpy(*h + at, data->data(), data->size());
      if (CompressBlobHandle(method, h) > 0)
        for (uint8_t mode : {0, 1}) {
          SeedBytes seed{mode};
          seed.insert(seed.end(), *h, *h + GetHandleSizeOrZero(h));
          seeds.Add(seed);
        }
      DisposeHandleIfAny(h);
    }
  nexa::RegisterZipComponent();
  auto zip = nexa::VRefPtr<nexa::CZipComponent>::Adopt(
      static_cast<nexa::CZipComponent*>(nexa::VComponentManager::RetainComponent(nexa::kZipComponentType)));
  for (nexa::sLONG level : {nexa::kZipLevelFastest, nexa::kZipLevelBest}) {
    nexa::VPtrStream stream;
    stream.OpenWriting();
    if (zip && zip->CompressMemory(text.data(), nexa::sLONG8(text.size()), level, &stream) == nexa::VE_OK) {
      stream.CloseWriting();
      SeedBytes seed{0};
      const SeedBytes bytes = StreamContents(stream);
      seed.insert(seed.end(), bytes.begin(), bytes.end());
      seeds.Add(seed);
    }
  }
  for (uint8_t how : {0, 1}) {
    SeedBytes seed{2, how};
    seed.insert(seed.end(), text.begin(), text.end());
    seeds.Add(seed);
  }
}

// Watch lists as the debugger keeps them: every kind the factory makes with its default content,
// then named rows (indexed variables, a formula, a field, a constant, a semaphore), one expanded;
// the same list cut before its end byte; a formula alone.
void WriteWatchListSeeds(const fs::path& root) {
  using namespace nexa;
  QzFuzzLanguageStructure();
  SeedFolder seeds(root, "watch_list");
  auto listOf = [](const std::vector<std::unique_ptr<AWatch>>& rows, bool ended) {
    VPtrStream stream;
    stream.OpenWriting();
    for (const auto& row : rows) {
      stream.PutByte(1);
      WriteWatch(*row, stream);
      stream.PutLong(row->GetKind() == kWatchCategory ? 0x02 : 0);
    }
    if (ended) stream.PutByte(0);
    stream.CloseWriting();
    return StreamContents(stream);
  };
  std::vector<std::unique_ptr<AWatch>> defaults;
  for (sLONG kind = kWatchCategory; kind <= kWatchFormObjectPaintDuration; ++kind)
    if (AWatch* watch = NewWatchOfKind(kind, kCategoryVariables)) defaults.emplace_back(watch);
  seeds.Add(listOf(defaults, true));
  std::vector<std::unique_ptr<AWatch>> named;
  named.emplace_back(NewWatchCategory(kCategoryConstants));
  auto* counted = new AWatchVariable(kWatchProcessVariable, VString("vCount"));
  counted->SetIndex(3);
  named.emplace_back(counted);
  named.emplace_back(new AWatchVariable(kWatchInterprocessVariable, VString("vShared")));
  named.emplace_back(new AWatchLocalVariable(VString("t")));
  named.emplace_back(new AWatchParameter(2));
  named.emplace_back(new AWatchExpression(ParseFormulaText(0, VString("[Customers]Name+String(vCount*2)"))));
  named.emplace_back(new AWatchField(1, 2));
  named.emplace_back(new AWatchConstant(VString("Pi")));
  named.emplace_back(new AWatchSemaphore(1, VString("lock")));
  named.emplace_back(new AWatchSet(VString("UserSet")));
  const SeedBytes list = listOf(named, true);
  seeds.Add(list);
  seeds.Add(SeedBytes(list.begin(), list.end() - 5));
  std::vector<std::unique_ptr<AWatch>> formula;
  formula.emplace_back(new AWatchExpression(ParseFormulaText(0, VString("Current date+1"))));
  seeds.Add(listOf(formula, true));
}

}  // namespace

// Command tables of a few syntax lines (automata with groups, options and repeats, a hidden and a
// repeated name), each with the digests as written (mode 0) and to be made right by the target
// (mode 1, the digests left empty).
void WriteCommandTablesSeeds(const fs::path& root) {
  SeedFolder seeds(root, "command_tables");
  const std::string syntax =
      "R<==Sum:46:Y\nL<==Print form:32:F';A;L';L'\nAlpha:2:\n@secret:1:A\nalpha:1:\nMid:3:L;L*\n";
  const SeedBytes bytes(syntax.begin(), syntax.end());
  VCommandTables tables;
  if (!tables.Make(bytes.data(), bytes.size())) return;
  tables.SortNames();
  SeedBytes file = tables.Write(bytes.data(), bytes.size());
  for (uint8_t mode : {0, 1}) {
    SeedBytes seed{mode, uint8_t(bytes.size()), uint8_t(bytes.size() >> 8)};
    seed.insert(seed.end(), bytes.begin(), bytes.end());
    if (mode == 1) {
      std::fill(file.begin() + 8, file.begin() + 24, 0);
      std::fill(file.end() - 8, file.end(), 0);
    }
    seed.insert(seed.end(), file.begin(), file.end());
    seeds.Add(seed);
  }
}

int QzFuzzWriteSeeds(const char* folder) {
  const fs::path root(folder);
  WriteJSONSeeds(root);
  WriteValueSeeds(root);
  WriteArchiveSeeds(root);
  WriteChartSeeds(root);
  WritePictureSeeds(root);
  WriteHTTPSeeds(root);
  WriteTextSeeds(root);
  WriteLayoutSeeds(root);
  WriteFormListSeeds(root);
  QzFuzzWritePeerSeeds(root);
  QzFuzzWriteLanguageSeeds(root);
  WriteLegacyStructureSeeds(root);
  WriteLegacyResourceFileSeeds(root);
  WriteConversionResourceSeeds(root);
  WriteCompressedBlobSeeds(root);
  WriteWatchListSeeds(root);
  WriteCommandTablesSeeds(root);
  std::printf("seeds written under %s\n", folder);
  return 0;
}
