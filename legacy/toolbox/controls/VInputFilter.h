#pragma once
// What may be typed into a native edit frame, key by key. Character filters judge each character
// by itself and its position; the composite filter reads a pattern such as "(###) ###-####",
// shows a template of literals and placeholders, keeps the caret on its entry positions and lets
// only each group's characters in.
#include <memory>
#include <vector>

#include "legacy/toolbox/strings/VUniString.h"

namespace oldbox {

class VClic;
class VKeySwitch;
class VNatifEditFrame;

// Answers of HandleKey.
enum : sLONG { kFilterKeyTaken = 0, kFilterKeyRefused = 1, kFilterNoNextEntry = 2, kFilterNoPreviousEntry = 3 };

class VInputFilter : public VObject {
 public:
  virtual void SetText(const VString& text, VNatifEditFrame& frame);
  virtual void GetText(VString& text, const VNatifEditFrame& frame);
  // Null for none.
  virtual const VString* GetTemplate() const { return nullptr; }
  virtual void NextEntryPosition(sLONG& position) const { (void)position; }
  virtual void PreviousEntryPosition(sLONG& position) const { (void)position; }
  virtual bool AcceptChar(UniChar& character, sLONG position) const = 0;

  sLONG HandleKey(VKeySwitch& key, VNatifEditFrame& frame);
  void HandleClick(VClic& click, VNatifEditFrame& frame);
  UniChar GetPlaceholderChar(sLONG position) const;

  // The character filter of a resource's filter kind (-1 to -5; -5 only where units are
  // allowed); null for any other kind.
  static VInputFilter* MakeForKind(sWORD kind, bool unitsAllowed);

 protected:
  virtual UniChar PlaceholderAt(sLONG position) const { (void)position; return '_'; }
};

class VIntegerInputFilter : public VInputFilter {
 public:
  VIntegerInputFilter();
  bool AcceptChar(UniChar& c, sLONG position) const override;

 protected:
  UniChar fThousands;
};

class VPositiveIntegerInputFilter : public VIntegerInputFilter {
 public:
  bool AcceptChar(UniChar& c, sLONG position) const override;
};

class VRealInputFilter : public VIntegerInputFilter {
 public:
  VRealInputFilter();
  bool AcceptChar(UniChar& c, sLONG position) const override;

 protected:
  UniChar fDecimal;
};

class VPositiveRealInputFilter : public VRealInputFilter {
 public:
  bool AcceptChar(UniChar& c, sLONG position) const override;
};

class VPositiveIntegerAndUnitInputFilter : public VIntegerInputFilter {
 public:
  bool AcceptChar(UniChar& c, sLONG position) const override;
};

class VRangeInputFilter : public VInputFilter {
 public:
  VRangeInputFilter(UniChar low, UniChar high) : fLow(low), fHigh(high) {}
  bool AcceptChar(UniChar& c, sLONG position) const override;

 private:
  UniChar fLow, fHigh;
};

class VCompositeInputFilter : public VInputFilter {
 public:
  struct VCharRange {
    UniChar low;
    UniChar high;
  };
  class VInputFilterElement : public VObject {
   public:
    VInputFilterElement(sLONG first, sLONG last) : fFirst(first), fLast(last) {}
    virtual bool IsLiteral() const = 0;
    sLONG GetFirst() const { return fFirst; }
    sLONG GetLast() const { return fLast; }

   private:
    sLONG fFirst, fLast;
  };
  class VInputStaticElement : public VInputFilterElement {
   public:
    using VInputFilterElement::VInputFilterElement;
    bool IsLiteral() const override { return true; }
  };
  class VInputDynamicElement : public VInputFilterElement {
   public:
    VInputDynamicElement(sLONG first, sLONG last, UniChar placeholder, bool tilde, std::vector<VCharRange> ranges)
        : VInputFilterElement(first, last), fPlaceholder(placeholder), fTilde(tilde), fRanges(std::move(ranges)) {}
    bool IsLiteral() const override { return false; }
    UniChar GetPlaceholder() const { return fPlaceholder; }
    bool IsTilde() const { return fTilde; }
    bool Admits(UniChar c) const;

   private:
    UniChar fPlaceholder;
    bool fTilde;
    std::vector<VCharRange> fRanges;
  };

  explicit VCompositeInputFilter(const VString& pattern);
  explicit VCompositeInputFilter(const char* pattern);

  void ReadPattern(const VString& pattern);
  UniChar GetPlaceholderAt(sLONG position) const;
  void FormatText(const VString& input, VString& output) const;
  void ExtractText(const VString& masked, VString& output) const;

  const VString* GetTemplate() const override { return &fTemplate; }
  void NextEntryPosition(sLONG& position) const override;
  void PreviousEntryPosition(sLONG& position) const override;
  bool AcceptChar(UniChar& c, sLONG position) const override;
  sLONG CountGroups() const { return sLONG(fGroups.size()); }
  const VInputFilterElement* GetGroup(sLONG index) const { return fGroups[size_t(index)].get(); }

 protected:
  UniChar PlaceholderAt(sLONG position) const override { return GetPlaceholderAt(position); }

 private:
  const VInputFilterElement* GroupAt(sLONG position) const;

  std::vector<std::unique_ptr<VInputFilterElement>> fGroups;
  VStr<63> fTemplate;
};

}  // namespace oldbox
