#pragma once
// The geometry a form window was left with, read back from its saved JSON document: the
// window's bounds and size limits, the form's sizing rules and page, and the part of each
// subform (a child geometry under the subform object's name). A document saved for another
// state of the form (another geometry stamp) is not read.
#include <map>
#include <string>

#include "platform/fundus/VJSONValue.h"
#include "platform/fundus/VString.h"
#include "platform/pictor/VRect.h"

class VFormRecord;

class VFormGeometry : public nexa::VRefCountable {
 public:
  VFormGeometry() = default;

  // The document of the file when it reads as a JSON object whose "geometryStamp" is the stamp;
  // null otherwise (no error is reported).
  static VFormGeometry* LoadFromFile(const std::string& path, nexa::uLONG stamp);

  // Holds the document (retained); its "subforms" members become the children.
  void SetJSON(nexa::VJSONObject* object);
  nexa::VJSONObject* GetJSON() const { return fJSON.Get(); }
  void SetChild(const nexa::VString& name, VFormGeometry* child);
  VFormGeometry* GetChild(const nexa::VString& name) const;
  // The member of "objects" of that name, when it is an object.
  nexa::VJSONObject* GetObjectEntry(const nexa::VString& name) const;

  bool GetPage(nexa::sLONG* outPage) const;
  // The window's content on screen; false without "bounds".
  bool GetBounds(nexa::VRect& outBounds, bool* outMaximized = nullptr) const;
  bool GetMinMax(nexa::GReal* outMinWidth, nexa::GReal* outMaxWidth, nexa::GReal* outMinHeight,
                 nexa::GReal* outMaxHeight) const;
  // The sizing keys into the form record: sizes, limits, fixed directions and anchor.
  void GetFormSizing(VFormRecord& record) const;

 protected:
  ~VFormGeometry() override = default;

 private:
  nexa::VRefPtr<nexa::VJSONObject> fJSON;
  std::map<nexa::VString, nexa::VRefPtr<VFormGeometry>> fChildren;
};

// The sizing keys of the form record: "sizeX", "sizeY", "minX", "minY", "maxX", "maxY",
// "resizeX", "resizeY" and, when set, "sizeObjectAnchor".
void WriteFormSizing(nexa::VJSONObject* object, const VFormRecord& record);
// A rectangle as {"left", "top", "width", "height"} under the key; false when the member is
// missing or not an object.
void WriteBounds(nexa::VJSONObject* object, const char* key, const nexa::VRect& bounds);
bool ReadBounds(const nexa::VJSONObject* object, const char* key, nexa::VRect& outBounds);
