#pragma once
// The comments of design objects, kept in the structure's resources: a method's as 'CCHE' by its
// code id, a form's as 'FOHE' by its form key, a table's as 'TBHE' by its table number. A comment
// resource holds the four bytes "CMT2" and then the comment as multi-style (span) text in UTF-8;
// a resource of another form (a converted structure's help) reads as an empty comment and is
// only replaced when a comment is written.
#include "platform/fundus/VObject.h"
#include "platform/fundus/VString.h"

class VQzDatabase;

constexpr nexa::OsType kCommentKind_Method = nexa::MakeOsType('C', 'C', 'H', 'E');
constexpr nexa::OsType kCommentKind_Form = nexa::MakeOsType('F', 'O', 'H', 'E');
constexpr nexa::OsType kCommentKind_Table = nexa::MakeOsType('T', 'B', 'H', 'E');

class VComment : public nexa::VRefCountable {
 public:
  enum : nexa::sLONG { kPlainText = 0, kMultiStyleText = 2 };

  VComment(VQzDatabase& database, nexa::OsType kind, nexa::sLONG id, bool readOnly);

  bool IsReadOnly() const { return fReadOnly; }
  bool IsEmpty() const { return fText.IsEmpty(); }
  // kPlainText: the characters only; kMultiStyleText: the span text.
  void GetText(nexa::VString& out, nexa::sLONG format) const;
  // Multi-style text; plain text is taken as it is (no markup).
  void SetText(const nexa::VString& text);
  // Writes the comment into the structure; false when read-only or not written.
  bool Save();

 private:
  VQzDatabase& fDatabase;
  nexa::OsType fKind;
  nexa::sLONG fID;
  bool fReadOnly;
  nexa::VString fText;
};

class VCommentManager {
 public:
  // The comment of a design object, read from the structure; null when the object has none to
  // keep (an id of 0 or less). A comment for writing is locked for the calling process, which
  // in this single-user program always succeeds.
  static nexa::VRefPtr<VComment> CreateComment(VQzDatabase& database, nexa::OsType kind, nexa::sLONG id,
                                               bool readOnly);
};
