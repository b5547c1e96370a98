#include "platform/components/VSVGComponent.h"

#include <xercesc/dom/DOM.hpp>
#include <xercesc/framework/MemBufFormatTarget.hpp>
#include <xercesc/util/XMLChar.hpp>
#include <xercesc/util/XMLException.hpp>

#include <cstring>
#include <memory>
#include <unordered_map>

#include "platform/pictor/VPictureCodec.h"
#include "platform/pictor/VPictureCodecFactory.h"
#include "platform/pictor/VPictureData.h"
#include "platform/pictor/VPictureData_Vector.h"
#include "platform/pictor/VPictureDataProvider.h"
#include "platform/pictor/VPictureDrawSettings.h"
#include "platform/tagwork/VXMLDocument.h"

namespace nexa {

namespace {

namespace xc = xercesc;

std::u16string XMLText(const VString& text) { return std::u16string(text.View()); }

// A document serves one caller at a time (the thread that runs the command or draws the object).
class VSVGDocument : public CSVGDocument {
 public:
  VSVGDocument(const uBYTE* data, VSize size) : fSource(data, data + size) {}

  // False when the bytes are no XML document with an svg element at its root.
  bool Parse() {
    if (!fXML.Parse(fSource.data(), fSource.size())) return false;
    const xc::DOMElement* root = fXML.GetRootElement();
    return root && VXMLDocument::LocalName(root) == u"svg" && Rendering();
  }

  // A document whose attributes were set no longer stands for the bytes it was read from.
  bool IsBuiltFrom(const uBYTE* data, VSize size) const override { return !fChanged && IsReadFrom(data, size); }

  bool IsReadFrom(const uBYTE* data, VSize size) const override {
    return size == fSource.size() && (size == 0 || std::memcmp(data, fSource.data(), size) == 0);
  }

  VPictureData* RetainRendering() const override {
    const VPictureData_Vector* rendering = Rendering();
    if (rendering) rendering->Retain();
    return const_cast<VPictureData_Vector*>(rendering);
  }

  std::string GetXML() const override { return Serialize(); }

  VRect GetFrame() const override {
    const VPictureData_Vector* rendering = Rendering();
    return rendering ? VRect(0, 0, rendering->GetWidth(), rendering->GetHeight()) : VRect();
  }

  // The elements that have an id, in document order (walked without recursion).
  std::vector<std::pair<VString, xc::DOMElement*>> ElementsWithID() {
    std::vector<std::pair<VString, xc::DOMElement*>> found;
    xc::DOMDocument* document = fXML.GetDocument();
    xc::DOMNode* top = document ? document->getDocumentElement() : nullptr;
    for (xc::DOMNode* node = top; node;) {
      if (node->getNodeType() == xc::DOMNode::ELEMENT_NODE) {
        auto* element = static_cast<xc::DOMElement*>(node);
        const XMLCh* id = element->getAttribute(u"id");
        if (id && *id) found.emplace_back(VXMLDocument::ToVString(id), element);
      }
      if (xc::DOMNode* child = node->getFirstChild()) {
        node = child;
        continue;
      }
      while (node && node != top && !node->getNextSibling()) node = node->getParentNode();
      node = node && node != top ? node->getNextSibling() : nullptr;
    }
    return found;
  }

  // An element with an id and what it paints over the document's frame (no bounds when nothing).
  struct Element {
    VString id;
    VRect bounds;
    bool paints = false;
  };
  // Every element with an id, in document order, each measured once per rendering: librsvg goes
  // through the whole document to measure one element, so measuring per query would cost the
  // square of the ids on every click. Empty when the document cannot be drawn.
  const std::vector<Element>& MeasuredElements() {
    if (fMeasured) return fElements;
    fElements.clear();
    if (const VPictureData_Vector* rendering = Rendering()) {
      std::unordered_map<std::u16string, size_t> first;  // an id given twice names its first element
      for (auto& [id, element] : ElementsWithID()) {
        Element measured{id, VRect(), false};
        const auto [at, added] = first.emplace(std::u16string(id.View()), fElements.size());
        if (added) measured.paints = rendering->GetElementBounds(id, measured.bounds);
        else measured = fElements[at->second];
        fElements.push_back(measured);
      }
    }
    fMeasured = true;
    return fElements;
  }

  xc::DOMElement* FindElement(const VString& id) {
    for (const auto& [name, element] : ElementsWithID())
      if (name == id) return element;
    return nullptr;
  }

  // The drawing of the DOM as it stands (made again after a change); null when librsvg cannot
  // read what the DOM serialises to.
  const VPictureData_Vector* Rendering() const {
    if (!fRendering) {
      std::string xml = Serialize();
      VRefPtr<VPictureCodec> codec =
          VRefPtr<VPictureCodec>::Adopt(VPictureCodecFactoryRef()->RetainDecoderByIdentifier(VString(".svg")));
      VRefPtr<VPictureData> data =
          codec ? VRefPtr<VPictureData>::Adopt(codec->CreatePictDataFromBytes(std::vector<uBYTE>(xml.begin(), xml.end())))
                : nullptr;
      auto* vector = dynamic_cast<VPictureData_Vector*>(data.Get());
      if (!vector || vector->Load() != VE_OK) return nullptr;
      fRendering = data;
    }
    return dynamic_cast<const VPictureData_Vector*>(fRendering.Get());
  }

  // The DOM changed: drawn again on the next use.
  void Changed() {
    fChanged = true;
    fRendering = nullptr;
    fMeasured = false;
    fElements.clear();
  }

 private:
  // Empty when the DOM cannot be written (out of memory among the rest).
  std::string Serialize() const {
    auto* document = const_cast<VXMLDocument&>(fXML).GetDocument();
    if (!document) return std::string();
    std::string xml;
    try {
      xc::DOMImplementation* implementation = xc::DOMImplementationRegistry::getDOMImplementation(u"LS");
      const auto release = [](auto* object) { object->release(); };
      std::unique_ptr<xc::DOMLSSerializer, decltype(release)> serializer(implementation->createLSSerializer(), release);
      std::unique_ptr<xc::DOMLSOutput, decltype(release)> output(implementation->createLSOutput(), release);
      xc::MemBufFormatTarget target;
      output->setByteStream(&target);
      output->setEncoding(u"UTF-8");
      if (serializer->write(document, output.get()))
        xml.assign(reinterpret_cast<const char*>(target.getRawBuffer()), target.getLen());
    } catch (...) {
      xml.clear();
    }
    return xml;
  }

  std::vector<uBYTE> fSource;
  VXMLDocument fXML;
  bool fChanged = false;
  mutable VRefPtr<VPictureData> fRendering;
  std::vector<Element> fElements;
  bool fMeasured = false;
};

// Whether the text holds only characters XML 1.0 allows (surrogates in pairs).
bool IsXMLText(const std::u16string& text) {
  for (size_t i = 0; i < text.size(); ++i) {
    const XMLCh c = text[i];
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
      ++i;
      continue;
    }
    if (!xc::XMLChar1_0::isXMLChar(c)) return false;
  }
  return true;
}

// Whether an attribute of that name can be set on the element and still serialise: an XML name,
// no namespace declaration, a prefix only when it is bound there.
bool IsSettableName(const xc::DOMElement& element, const std::u16string& name) {
  if (!xc::XMLChar1_0::isValidName(name.c_str()) || name == u"xmlns" || name.rfind(u"xmlns:", 0) == 0) return false;
  const size_t colon = name.find(u':');
  if (colon == std::u16string::npos) return true;
  const std::u16string prefix = name.substr(0, colon);
  return prefix == u"xml" || element.lookupNamespaceURI(prefix.c_str()) != nullptr;
}

class VSVGComponentImpl : public CSVGComponent {
 public:
  CSVGDocument* RetainDocument(const uBYTE* data, VSize size) override {
    if (!data || size == 0) return nullptr;
    VRefPtr<VSVGDocument> document = VRefPtr<VSVGDocument>::Adopt(new VSVGDocument(data, size));
    if (!document->Parse()) return nullptr;
    document->Retain();
    return document.Get();
  }

  VString GetElementIDAtPoint(CSVGDocument& document, const VPoint& point, bool byBounds) override {
    auto& svg = static_cast<VSVGDocument&>(document);
    const auto& elements = svg.MeasuredElements();
    const VPictureData_Vector* rendering = svg.Rendering();
    if (!rendering) return VString();
    // Later elements are painted over earlier ones, children over their group.
    for (auto it = elements.rbegin(); it != elements.rend(); ++it) {
      if (!it->paints || !it->bounds.HitTest(point)) continue;
      if (byBounds || rendering->ElementPaintsAt(it->id, point)) return it->id;
    }
    return VString();
  }

  std::vector<VString> GetElementIDsInRect(CSVGDocument& document, const VRect& rect) override {
    auto& svg = static_cast<VSVGDocument&>(document);
    std::vector<VString> ids;
    if (rect.IsEmpty()) return ids;
    for (const auto& element : svg.MeasuredElements())
      if (element.paints && rect.Contains(element.bounds)) ids.push_back(element.id);
    return ids;
  }

  bool GetElementBounds(CSVGDocument& document, const VString& id, VRect& outBounds) override {
    outBounds = VRect();
    for (const auto& element : static_cast<VSVGDocument&>(document).MeasuredElements()) {
      if (element.id != id) continue;
      outBounds = element.bounds;
      return element.paints;
    }
    return false;
  }

  bool GetElementAttribute(CSVGDocument& document, const VString& id, const VString& name,
                           VString& outValue) override {
    outValue.Clear();
    xc::DOMElement* element = static_cast<VSVGDocument&>(document).FindElement(id);
    const std::u16string attribute = XMLText(name);
    if (!element || !element->hasAttribute(attribute.c_str())) return false;
    outValue = VXMLDocument::ToVString(element->getAttribute(attribute.c_str()));
    return true;
  }

  bool SetElementAttributes(CSVGDocument& document, const VString& id, const SVGAttributePairs& pairs,
                            bool* outRedraw) override {
    if (outRedraw) *outRedraw = false;
    auto& svg = static_cast<VSVGDocument&>(document);
    xc::DOMElement* element = svg.FindElement(id);
    if (!element) return false;
    for (const auto& [name, value] : pairs)
      if (!IsSettableName(*element, XMLText(name)) || !IsXMLText(XMLText(value))) return false;
    // What the attributes were, to put back when the document no longer draws.
    struct Old {
      std::u16string name, value;
      bool had;
    };
    std::vector<Old> old;
    bool changed = false, drawn = true;
    try {
      for (const auto& [name, value] : pairs) {
        const std::u16string attribute = XMLText(name), text = XMLText(value);
        const bool had = element->hasAttribute(attribute.c_str());
        if (had && text == element->getAttribute(attribute.c_str())) continue;
        old.push_back({attribute, had ? std::u16string(element->getAttribute(attribute.c_str())) : std::u16string(), had});
        element->setAttribute(attribute.c_str(), text.c_str());
        changed = true;
      }
      if (changed) {
        svg.Changed();
        drawn = svg.Rendering() != nullptr;
      }
    } catch (...) {
      drawn = false;
    }
    if (!drawn) {
      try {
        for (auto it = old.rbegin(); it != old.rend(); ++it) {
          if (it->had) element->setAttribute(it->name.c_str(), it->value.c_str());
          else element->removeAttribute(it->name.c_str());
        }
      } catch (...) {
      }
      svg.Changed();
      return false;
    }
    if (outRedraw) *outRedraw = changed;
    return true;
  }

  VError DrawDocument(CSVGDocument& document, cairo_t* cr, const VRect& rect) override {
    const VPictureData_Vector* rendering = static_cast<VSVGDocument&>(document).Rendering();
    if (!rendering) return VE_INVALID_PARAMETER;
    return rendering->DrawInCairo(cr, rect, VPictureDrawSettings(), false);
  }
};

CComponent* CreateSVGComponent() { return new VSVGComponentImpl; }

}  // namespace

void RegisterSVGComponent() { VComponentManager::RegisterComponentCreator(kSVGComponentType, CreateSVGComponent); }

CSVGComponent* RetainSVGComponent() {
  CComponent* component = VComponentManager::RetainComponent(kSVGComponentType);
  auto* svg = dynamic_cast<CSVGComponent*>(component);
  if (!svg && component) component->Release();
  return svg;
}

}  // namespace nexa
