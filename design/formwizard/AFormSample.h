#pragma once
// A form sample: the template a new form of a table is generated from. It owns the sample record
// of the store, the style set that colours and fonts the objects, for screen forms the button
// family and layout, for print forms the print record, for page forms the settings of a subform;
// it is bound to the layout document generated into, the table and the field groups.
//
// Record (16-bit words, host byte order): 1 decorator style, 2 style set (negative: the user's),
// 3 flags, 4 the sample id (written on load), 5 an extra value (flag 0x800); screen kinds 6 and 7
// width and height; page screen 8 a header value, then the button layout from offset 18 (list
// screen: from 16); print kinds the 120-byte print record from offset 12.
#include <memory>
#include <vector>

#include "design/formwizard/AButtonFamily.h"
#include "design/formwizard/AStyleSet.h"
#include "design/formwizard/VWordArray.h"
#include "legacy/compat/LegacyRect.h"
#include "platform/fundus/VObject.h"
#include "platform/fundus/VString.h"

class AFieldGroupArray;
class AFormDecorator;
class LayoutObject;
class VDBQzTableProxy;
class VLayoutDocument;
class VQzTokens;

// Flags of record word 3.
enum : nexa::uWORD {
  kSamplePrintDefaults = 0x08,    // the print record takes the printer's defaults
  kSampleNoSideBySide = 0x10,     // page forms: no field block beside another
  kSampleTitleReference = 0x20,   // the title refers to the table; labels keep extra room
  kSampleStoredSize = 0x40,       // list screen: words 6 and 7 give the size; page forms: not shrunk
  kSampleFixedWidth = 0x80,       // list forms
  kSampleRelatedEnterable = 0x100,
  kSamplePages = 0x200,           // page forms: fixed objects on page 0, fields over the pages needed
  kSampleExtraValid = 0x800,
};

constexpr size_t kSamplePrintRecordSize = 120;
constexpr nexa::sLONG kSampleMinimumPageWidth = 250;

class AFormSample : public nexa::VObject {
 public:
  ~AFormSample() override;

  virtual nexa::sLONG GetKind() const = 0;
  virtual AButtonFamily* GetButtonFamily(const std::vector<nexa::uBYTE>** outLayout) const;
  virtual AButtonFamily* SetButtonFamily(nexa::sWORD id);
  virtual bool IsPageForm() const { return false; }
  virtual nexa::sWORD GetHeaderValue() const { return 0; }
  // The data style of a field of the table (0: the main table) and its label style (+ 1).
  nexa::sWORD GetFieldStyles(nexa::sWORD table, nexa::sWORD field, nexa::sWORD& outLabel);
  nexa::sWORD GetExtraValue() const;
  // The sample's own object in the rectangle (a page form's subform): outNone when it has none.
  virtual LayoutObject* MakeSubform(const LegacyRect& /*r*/, bool& outNone) {
    outNone = true;
    return nullptr;
  }
  virtual void StoreButtonLayout() {}
  // --- page forms: a subform of a related table ---
  // The related entry (a subtable field's number, or a table's number negated; 0 none), the
  // names of its list and detail forms and the subform options (1 several rows chosen, 2 entry
  // in the list, 8 a column of buttons beside it, 16, 32 and 64 further subform settings).
  void SetSubformSettings(nexa::sWORD table, const nexa::VString& listForm, const nexa::VString& detailForm,
                          nexa::sWORD options);
  nexa::sWORD GetSubformTable() const { return fSubformTable; }
  nexa::sWORD GetSubformOptions() const { return fSubformOptions; }
  const nexa::VString& GetSubformListForm() const { return fSubformListForm; }
  bool HasSubform() const { return IsPageForm() && fSubformTable != 0 && !fSubformListForm.IsEmpty(); }
  // Binds the style set's default data style, the button family and layout or the print record.
  virtual void SetUp();
  // Into a form descriptor of 280 bytes: the print record at 92 and the kind's settings.
  virtual void FillFormHeader(std::vector<nexa::uBYTE>& descriptor) const;

  // --- the record ---
  void SetRecord(std::vector<nexa::uBYTE> record, bool builtIn);
  const std::vector<nexa::uBYTE>& GetRecord() const { return fRecord; }
  bool IsBuiltIn() const { return fBuiltIn; }
  nexa::sWORD GetWord(size_t word) const;
  void SetWord(size_t word, nexa::sWORD value);
  nexa::sWORD GetDecoratorStyle() const { return GetWord(1); }
  void SetDecoratorStyle(nexa::sWORD style) { SetWord(1, style); }
  nexa::uWORD GetFlags() const { return nexa::uWORD(GetWord(3)); }
  void SetFlags(nexa::uWORD flags) { SetWord(3, nexa::sWORD(flags)); }
  nexa::sWORD GetSampleID() const { return GetWord(4); }

  // --- names, tables, groups ---
  void SetSampleName(const nexa::VString& name);
  const nexa::VString& GetSampleName() const { return fSampleName; }
  void SetFormName(const nexa::VString& name);  // trimmed of white space at both ends
  const nexa::VString& GetFormName() const { return fFormName; }
  void SetTable(VDBQzTableProxy* table);
  void SetMainTable(VDBQzTableProxy* table) { fMainTable = table; }
  VDBQzTableProxy* GetTable() const { return fTable; }
  VDBQzTableProxy* GetMainTable() const { return fMainTable; }
  void SetFieldGroups(AFieldGroupArray* groups) { fGroups = groups; }
  AFieldGroupArray* GetFieldGroups() const { return fGroups; }
  VLayoutDocument* GetDocument() const { return fDocument; }
  nexa::sLONG GetGroupCount() const;
  nexa::sLONG GetFieldCount(nexa::sLONG group) const;
  // The group's name cut to nameSize - 1 characters; unnamed when it has none.
  void GetGroupInfo(nexa::sLONG group, nexa::sLONG& outCount, nexa::VString& outName, nexa::sLONG nameSize,
                    bool& outUnnamed) const;
  // The table number (0 the main table) and field of a group's entry; related for another table,
  // enterable for the main table (for another only with flag 0x100), never for a field the
  // structure does not let be modified.
  nexa::sWORD GetFieldRef(nexa::sLONG group, nexa::sLONG position, nexa::sWORD& outField, bool& outRelated,
                          bool& outEnterable) const;
  // Steps the index (from -1) to the next group with fields; false past the last.
  bool NextNonEmptyGroup(nexa::sLONG& index) const;
  // The current table's name.
  nexa::VString GetTitle() const;
  // The width the labels of a group's fields need in their label styles' fonts; with flag 0x20
  // each keeps room for some letters more (the fewer the longer the name, up to 31 in all).
  nexa::sLONG GetLabelColumnWidth(nexa::sLONG group);
  // The table of a field of the groups: the main table for 0.
  VDBQzTableProxy* GetFieldTable(nexa::sWORD table) const;

  // --- style set ---
  // Loaded from record word 2 on first use; null when it cannot be.
  AStyleSet* GetStyleSet();
  // Replaces the set by set id; false (the old one kept) when it does not load.
  bool ReplaceStyleSet(nexa::sWORD id);

  // --- markers, pages ---
  void SetMarkers(nexa::sWORD header, nexa::sWORD detail, nexa::sWORD breakMarker, nexa::sWORD footer);
  const nexa::sWORD* GetMarkers() const { return fMarkers; }
  // The pages the generation added (0: none yet). A page one past them is added and counted;
  // any other page changes nothing.
  nexa::sWORD GetPageCount() const { return fPageCount; }
  void EnsurePage(nexa::sLONG page);
  // Links a chain of new objects (from its first object, whichever of them is given) after the
  // current page's last object.
  void InsertChain(LayoutObject* chain);
  // The document emptied, its history dropped, and started again with one empty page.
  void ClearForm();

  // --- generating ---
  // Builds the form's objects with the decorator into the document (list or page kinds).
  virtual void Build(AFormDecorator& /*decorator*/) {}
  // The document's window offsets the decorator gave at the end of the last build.
  void SetWindowOffsets(nexa::sWORD first, nexa::sWORD second) {
    fWindowOffsets[0] = first;
    fWindowOffsets[1] = second;
  }
  const nexa::sWORD* GetWindowOffsets() const { return fWindowOffsets; }
  // Generates the form, stores it in its table's form list (the project's without a table) with
  // its descriptor, and makes it the table's input (kind 1) or output (kind 2) form when the
  // table has none: the new form's key, 0 when nothing could be stored. argument: the value
  // the descriptor keeps at byte 40.
  nexa::sLONG GenerateForm(nexa::sLONG argument);
  // The form's method: a Relate one statement for each field of the main table that leads to
  // another table the groups show; none (null) when they show the main table's fields alone.
  // The caller releases it.
  VQzTokens* BuildFormMethod() const;
  // The descriptor of the form that GenerateForm stores (282 bytes, big-endian), its method id.
  std::vector<nexa::uBYTE> MakeFormDescriptor(bool empty, nexa::sLONG methodID, nexa::sLONG argument) const;

  // --- storing ---
  // The setting as a new user sample of that name: its negative id, 0 when it cannot be stored.
  nexa::sLONG SaveAsNewSample(const nexa::VString& name);
  // A user sample (negative word 4) stored again with its changes; false when it is not one.
  bool UpdateStoredSample();

  nexa::sLONG GetFormID() const { return fFormID; }
  void SetFormID(nexa::sLONG id) { fFormID = id; }

 protected:
  explicit AFormSample(VLayoutDocument* document);
  // The kind's styles for a field: boolean, unique, mandatory, not enterable, related, other.
  struct StyleChoice {
    nexa::sWORD boolean, unique, mandatory, locked, related, plain;
  };
  // The kind's styles; none: the style set's default data style for every field.
  virtual const StyleChoice* FieldStyleChoice() const { return nullptr; }
  nexa::sWORD ChooseFieldStyle(nexa::sWORD table, nexa::sWORD field, const StyleChoice& styles);
  // A field of another table than the main one (0 is the main table).
  bool IsRelated(nexa::sWORD table) const;
  // The style set's default data style for this kind; 0: the set's own.
  virtual nexa::sWORD DefaultDataStyle() const { return 0; }

  nexa::VString fFormName;
  nexa::VString fSampleName;
  VLayoutDocument* fDocument;
  std::vector<nexa::uBYTE> fRecord;
  std::unique_ptr<AStyleSet> fStyleSet;
  bool fStyleSetChanged = false;
  nexa::sWORD fMarkers[4] = {15, 200, 220, 240};
  nexa::sWORD fPageCount = 0;
  VDBQzTableProxy* fTable = nullptr;
  VDBQzTableProxy* fMainTable = nullptr;
  AFieldGroupArray* fGroups = nullptr;
  nexa::sLONG fFormID = 0;
  bool fBuiltIn = false;
  nexa::sWORD fWindowOffsets[2] = {0, 0};
  nexa::sWORD fSubformTable = 0;
  nexa::sWORD fSubformOptions = 0;
  nexa::VString fSubformListForm, fSubformDetailForm;
  // The page forms' subform in the rectangle (none when the sample has none).
  LayoutObject* MakePageSubform(const LegacyRect& r, bool& outNone);
};

// Screen kinds: a button family and layout.
class AFormSampleScreen : public AFormSample {
 public:
  AButtonFamily* GetButtonFamily(const std::vector<nexa::uBYTE>** outLayout) const override;
  AButtonFamily* SetButtonFamily(nexa::sWORD id) override;
  void StoreButtonLayout() override;
  void SetUp() override;
  const std::vector<nexa::uBYTE>& GetButtonLayout() const { return fButtonLayout; }
  void SetButtonLayout(std::vector<nexa::uBYTE> layout) { fButtonLayout = std::move(layout); }

 protected:
  using AFormSample::AFormSample;
  virtual size_t ButtonLayoutOffset() const = 0;
  std::unique_ptr<AButtonFamily> fFamily;
  std::vector<nexa::uBYTE> fButtonLayout;
};

// Print kinds: a print record.
class AFormSamplePrintRecord {
 public:
  const std::vector<nexa::uBYTE>& GetPrintRecord() const { return fPrintRecord; }
  // Page width (600 below 10) and height (800 below 10) of the record's page rectangle.
  void GetPageSize(nexa::sLONG& outWidth, nexa::sLONG& outHeight) const;

 protected:
  // The printer's defaults (useDefaults), else the sample record's own print record made
  // consistent; none when no record can be made.
  void SetUpPrintRecord(const std::vector<nexa::uBYTE>& record, bool useDefaults);
  std::vector<nexa::uBYTE> fPrintRecord;
};

// Print kinds: the print record set up, and put into the descriptor (a fresh default without one).
class AFormSamplePrinted : public AFormSample, public AFormSamplePrintRecord {
 public:
  void SetUp() override;
  void FillFormHeader(std::vector<nexa::uBYTE>& descriptor) const override;
  // New print settings (120 bytes), kept in the sample's record too; shorter ones are refused.
  bool SetPrintRecord(const std::vector<nexa::uBYTE>& record);

 protected:
  using AFormSample::AFormSample;
};

class AFormSampleListScreen : public AFormSampleScreen {
 public:
  explicit AFormSampleListScreen(VLayoutDocument* document) : AFormSampleScreen(document) {}
  void Build(AFormDecorator& decorator) override;
  nexa::sLONG GetKind() const override { return 2; }
  const StyleChoice* FieldStyleChoice() const override;
  nexa::sWORD DefaultDataStyle() const override { return 3; }
  void FillFormHeader(std::vector<nexa::uBYTE>& descriptor) const override;
  // Available width (0: any), height and whether the width is fixed.
  void GetFormSize(nexa::sLONG& outWidth, nexa::sLONG& outHeight, bool& outFixed) const;

 protected:
  size_t ButtonLayoutOffset() const override { return 16; }
};

class AFormSamplePageScreen : public AFormSampleScreen {
 public:
  explicit AFormSamplePageScreen(VLayoutDocument* document) : AFormSampleScreen(document) {}
  LayoutObject* MakeSubform(const LegacyRect& r, bool& outNone) override { return MakePageSubform(r, outNone); }
  void Build(AFormDecorator& decorator) override;
  nexa::sLONG GetKind() const override { return 1; }
  bool IsPageForm() const override { return true; }
  nexa::sWORD GetHeaderValue() const override { return GetWord(8); }
  const StyleChoice* FieldStyleChoice() const override;
  nexa::sWORD DefaultDataStyle() const override { return 1; }
  void FillFormHeader(std::vector<nexa::uBYTE>& descriptor) const override;
  LegacyRect GetFormSize() const;

 protected:
  size_t ButtonLayoutOffset() const override { return 18; }
};

class AFormSampleListPrint : public AFormSamplePrinted {
 public:
  explicit AFormSampleListPrint(VLayoutDocument* document) : AFormSamplePrinted(document) {}
  void Build(AFormDecorator& decorator) override;
  nexa::sLONG GetKind() const override { return 4; }
  const StyleChoice* FieldStyleChoice() const override;
  nexa::sWORD DefaultDataStyle() const override { return 7; }
  void FillFormHeader(std::vector<nexa::uBYTE>& descriptor) const override;
  void GetFormSize(nexa::sLONG& outWidth, nexa::sLONG& outHeight, bool& outFixed) const;
};

class AFormSamplePagePrint : public AFormSamplePrinted {
 public:
  explicit AFormSamplePagePrint(VLayoutDocument* document) : AFormSamplePrinted(document) {}
  LayoutObject* MakeSubform(const LegacyRect& r, bool& outNone) override { return MakePageSubform(r, outNone); }
  void Build(AFormDecorator& decorator) override;
  nexa::sLONG GetKind() const override { return 3; }
  bool IsPageForm() const override { return true; }
  const StyleChoice* FieldStyleChoice() const override;
  nexa::sWORD DefaultDataStyle() const override { return 5; }
  void FillFormHeader(std::vector<nexa::uBYTE>& descriptor) const override;
  LegacyRect GetFormSize() const;
};

// Builds a list form (a row of columns fitted to the width the sample gives) or a page form
// (field blocks packed over the free areas of the pages, then the form shrunk to its content).
void BuildListForm(AFormSample& sample, AFormDecorator& decorator, nexa::sLONG avail, bool fixed);
void BuildPageForm(AFormSample& sample, AFormDecorator& decorator, LegacyRect form);
// Stores the layout (a new form when formId is 0, which then takes the new key) in the table's
// form list (the project's for null) with the descriptor; false, nothing stored, when the list
// or the store refuses it.
bool StoreFormResource(VDBQzTableProxy* table, const std::vector<nexa::uBYTE>& layout,
                       std::vector<nexa::uBYTE> descriptor, nexa::sLONG& ioFormId);

// A new empty sample of the kind's class (1 to 4) bound to the document; null for others.
AFormSample* NewSampleOfKind(nexa::sLONG kind, VLayoutDocument* document);
// The stored sample of the kind and id, bound to the table, the groups, the document and the
// name of the form to make, its style set loaded and set up; null when it or its style set is
// missing or damaged.
AFormSample* OpenSample(nexa::sLONG kind, nexa::sLONG id, VDBQzTableProxy* table, AFieldGroupArray* groups,
                        VLayoutDocument* document, const nexa::VString& formName);
