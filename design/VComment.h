#pragma once
// The comments of design objects. Methods, forms and explorer groups keep theirs as resources of
// the structure ('CCHE' by method id, 'FOHE' by form id, 'GRHE' by group id) in the blob below;
// tables and fields keep theirs in the engine's extra properties. A comment opened for writing
// holds the lock that guards it (a design lock, or the engine's lock for a table or field);
// without it, it is read-only and never saved. The text is kept as RTF.
//
// Blob, in the writer's byte order: 'HECO', version 128, N, N bytes of UTF-16 RTF, 16 zero bytes.
// Earlier builds wrote "CMT2" and span text in UTF-8, and table comments as 'TBHE' resources:
// both are read, and replaced by the current form when the comment is saved.
#include <utility>
#include <vector>

#include "platform/fundus/VObject.h"
#include "platform/fundus/VString.h"

class VQzDatabase;
class VQzUserLock;
class VDBQzTableProxy;

constexpr nexa::OsType kCommentKind_Method = nexa::MakeOsType('C', 'C', 'H', 'E');
constexpr nexa::OsType kCommentKind_Form = nexa::MakeOsType('F', 'O', 'H', 'E');
constexpr nexa::OsType kCommentKind_Group = nexa::MakeOsType('G', 'R', 'H', 'E');
// Where earlier builds kept a table's comment.
constexpr nexa::OsType kCommentKind_Table = nexa::MakeOsType('T', 'B', 'H', 'E');
constexpr nexa::OsType kCommentBlobTag = nexa::MakeOsType('H', 'E', 'C', 'O');
constexpr nexa::sLONG kCommentBlobVersion = 128;

class VComment : public nexa::VRefCountable {
 public:
  enum : nexa::sLONG { kPlainText = 0, kRTFText = 1, kMultiStyleText = 2 };

  // A resource comment (store: the database's structure; lock: one reference adopted, or null).
  VComment(VQzDatabase* database, nexa::OsType kind, nexa::sLONG id, VQzUserLock* lock, const nexa::VString& rtf);
  // A table (field 0) or field comment; token: the engine lock held, 0 when none.
  VComment(VQzDatabase* database, VDBQzTableProxy* table, nexa::sLONG field, nexa::sLONG token,
           const nexa::VString& rtf);

  bool IsReadOnly() const { return !fLock && fToken == 0; }
  bool IsModified() const { return fModified; }
  bool IsEmpty() const { return fText.IsEmpty(); }
  // 0 plain text, 1 RTF, 2 span text; another form leaves the text out untouched.
  void GetText(nexa::VString& out, nexa::sLONG format) const;
  // 1 RTF, 2 span text (stored as RTF); another form does nothing. The same text leaves the
  // comment unmodified.
  void SetText(const nexa::VString& text, nexa::sLONG format = kMultiStyleText);
  void AppendComment(const VComment& other);
  // Each (start, length) of the plain text becomes the text; positions past the end are cut.
  void ReplaceRanges(const nexa::VString& text, const std::vector<std::pair<nexa::sLONG, nexa::sLONG>>& ranges);
  // False when not modified or read-only; else written and the modified mark cleared.
  bool Save();

  void GetResourceIdentity(nexa::OsType* outKind, nexa::sLONG* outID) const;
  void GetTableIdentity(VDBQzTableProxy** outTable, nexa::sLONG* outField) const;

 protected:
  ~VComment() override;

 private:
  VQzDatabase* fDatabase;
  bool fModified = false;
  nexa::VString fText;  // RTF
  nexa::OsType fKind = 0;
  nexa::sLONG fID = 0;
  VQzUserLock* fLock = nullptr;  // one reference
  VDBQzTableProxy* fTable = nullptr;
  nexa::sLONG fField = 0;
  nexa::sLONG fToken = 0;
};

class VCommentManager {
 public:
  // The comment of a resource; unless read-only, its design lock is asked with the flags (1 the
  // "alreadyedit" dialog, 2 wait): refused, the comment is read-only. Null for an id below 1.
  static nexa::VRefPtr<VComment> CreateComment(VQzDatabase& database, nexa::OsType kind, nexa::sLONG id,
                                               bool readOnly, void* parentWindow = nullptr, nexa::sLONG flags = 0);
  // Mode: 1 shows the refusal, 2 waits for the engine's lock. Null without a table, or for a
  // field number below 1.
  static nexa::VRefPtr<VComment> CreateTableComment(VQzDatabase& database, VDBQzTableProxy* table, bool readOnly,
                                                    void* parentWindow = nullptr, nexa::sLONG mode = 0);
  static nexa::VRefPtr<VComment> CreateFieldComment(VQzDatabase& database, VDBQzTableProxy* table, nexa::sLONG field,
                                                    bool readOnly, void* parentWindow = nullptr, nexa::sLONG mode = 0);
};

// The automatic comment: when the database's preference "general/auto_comment" "activated" is
// on, a new object's comment gets the template of "use_template" (Base64 of RTF) appended, its
// "#N" the current user's name, "#D" the date (long form), "#H" the time (short form). Nothing
// without a template, or when the comment's lock is refused (the comment is then read-only);
// false when the comment could not be stored.
bool IsAutomaticCommentActive(VQzDatabase& database);
bool ApplyAutomaticComment(VQzDatabase& database, nexa::OsType kind, nexa::sLONG id, void* parentWindow = nullptr);
// Every occurrence of each pattern in the comment's plain text becomes its replacement, the styles
// around kept; the text is read once, so a replacement is never expanded in its turn (at one
// place, the first pattern listed that matches).
void ExpandCommentTemplate(VComment& comment, const std::vector<std::pair<nexa::VString, nexa::VString>>& replacements);

// Comment blobs of the previous format, in the writer's byte order: a tag with 'HE' in either
// half, version 128, S and S bytes of TextEdit style runs (a 16-bit count, then 20-byte runs:
// start, line height, ascent, font number, face, filler, size, red, green, blue), T and T bytes
// of text in the legacy 8-bit set, four 32-bit integers. ConvertLegacyComment rewrites such a blob
// as the current one; false (the bytes untouched) when they are not one, or do not fit their
// lengths. outDone is set in every case.
bool ConvertLegacyComment(std::vector<nexa::uBYTE>* blob, bool* outDone);
// The RTF of a comment resource of the container in either form; empty when none or unreadable,
// and for a type without 'HE' in either half.
class CPseudoResContainer;
void ReadResourceCommentRTF(CPseudoResContainer* container, nexa::OsType kind, nexa::sLONG id, nexa::VString& outRTF);

// The blob of a comment's RTF, in this machine's order.
std::vector<nexa::uBYTE> MakeCommentBlob(const nexa::VString& rtf);
// False unless the bytes are a blob of the current layout (in either byte order) whose lengths
// fit the bytes present; the text is then the RTF.
bool ParseCommentBlob(const nexa::uBYTE* data, size_t size, nexa::VString& outRTF);
