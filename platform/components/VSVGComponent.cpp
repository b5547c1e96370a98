#include "platform/components/VSVGComponent.h"

#include <xercesc/dom/DOM.hpp>
#include <xercesc/framework/MemBufFormatTarget.hpp>
#include <xercesc/util/XMLChar.hpp>
#include <xercesc/util/XMLException.hpp>

#include <cstring>
#include <mutex>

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

class VSVGDocument : public CSVGDocument {
 public:
  VSVGDocument(const uBYTE* data, VSize size) : fSource(data, data + size) {}

  // False when the bytes are no XML document with an svg element at its root.
  bool Parse() {
    if (!fXML.Parse(fSource.data(), fSource.size())) return false;
    const xc::DOMElement* root = fXML.GetRootElement();
    return root && VXMLDocument::LocalName(root) == u"svg" && Rendering();
  }

  bool IsBuiltFrom(const uBYTE* data, VSize size) const override {
    return size == fSource.size() && (size == 0 || std::memcmp(data, fSource.data(), size) == 0);
  }

  std::string GetXML() const override {
    std::lock_guard<std::mutex> lock(fMutex);
    return SerializeLocked();
  }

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

  xc::DOMElement* FindElement(const VString& id) {
    for (const auto& [name, element] : ElementsWithID())
      if (name == id) return element;
    return nullptr;
  }

  // The drawing of the DOM as it stands (made again after a change); null when librsvg cannot
  // read what the DOM serialises to.
  const VPictureData_Vector* Rendering() const {
    std::lock_guard<std::mutex> lock(fMutex);
    if (!fRendering) {
      std::string xml = SerializeLocked();
      std::vector<uBYTE> bytes(xml.begin(), xml.end());
      VRefPtr<VPictureDataProvider> provider =
          VRefPtr<VPictureDataProvider>::Adopt(VPictureDataProvider::Create(std::move(bytes)));
      VRefPtr<VPictureCodec> codec =
          VRefPtr<VPictureCodec>::Adopt(VPictureCodecFactoryRef()->RetainDecoderByIdentifier(VString(".svg")));
      VRefPtr<VPictureData> data =
          codec ? VRefPtr<VPictureData>::Adopt(codec->CreatePictDataFromDataProvider(provider.Get())) : nullptr;
      auto* vector = dynamic_cast<VPictureData_Vector*>(data.Get());
      if (!vector || vector->Load() != VE_OK) return nullptr;
      fRendering = data;
    }
    return dynamic_cast<const VPictureData_Vector*>(fRendering.Get());
  }

  void Changed() {
    std::lock_guard<std::mutex> lock(fMutex);
    fRendering = nullptr;
  }

 private:
  std::string SerializeLocked() const {
    auto* document = const_cast<VXMLDocument&>(fXML).GetDocument();
    if (!document) return std::string();
    xc::DOMImplementation* implementation = xc::DOMImplementationRegistry::getDOMImplementation(u"LS");
    xc::DOMLSSerializer* serializer = implementation->createLSSerializer();
    xc::DOMLSOutput* output = implementation->createLSOutput();
    xc::MemBufFormatTarget target;
    output->setByteStream(&target);
    output->setEncoding(u"UTF-8");
    std::string xml;
    try {
      if (serializer->write(document, output))
        xml.assign(reinterpret_cast<const char*>(target.getRawBuffer()), target.getLen());
    } catch (const xc::XMLException&) {
      xml.clear();
    } catch (const xc::DOMException&) {
      xml.clear();
    }
    output->release();
    serializer->release();
    return xml;
  }

  std::vector<uBYTE> fSource;
  VXMLDocument fXML;
  mutable std::mutex fMutex;
  mutable VRefPtr<VPictureData> fRendering;
};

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
    const VPictureData_Vector* rendering = svg.Rendering();
    if (!rendering) return VString();
    const auto elements = svg.ElementsWithID();
    // Later elements are painted over earlier ones, children over their group.
    for (auto it = elements.rbegin(); it != elements.rend(); ++it) {
      VRect bounds;
      if (!rendering->GetElementBounds(it->first, bounds) || !bounds.HitTest(point)) continue;
      if (byBounds || rendering->ElementPaintsAt(it->first, point)) return it->first;
    }
    return VString();
  }

  std::vector<VString> GetElementIDsInRect(CSVGDocument& document, const VRect& rect) override {
    auto& svg = static_cast<VSVGDocument&>(document);
    std::vector<VString> ids;
    const VPictureData_Vector* rendering = svg.Rendering();
    if (!rendering || rect.IsEmpty()) return ids;
    for (const auto& [id, element] : svg.ElementsWithID()) {
      VRect bounds;
      if (rendering->GetElementBounds(id, bounds) && rect.Contains(bounds)) ids.push_back(id);
    }
    return ids;
  }

  bool GetElementBounds(CSVGDocument& document, const VString& id, VRect& outBounds) override {
    auto& svg = static_cast<VSVGDocument&>(document);
    outBounds = VRect();
    const VPictureData_Vector* rendering = svg.Rendering();
    return svg.FindElement(id) && rendering && rendering->GetElementBounds(id, outBounds);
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
    for (const auto& pair : pairs)
      if (!xc::XMLChar1_0::isValidName(XMLText(pair.first).c_str())) return false;
    bool changed = false;
    try {
      for (const auto& [name, value] : pairs) {
        const std::u16string attribute = XMLText(name), text = XMLText(value);
        if (element->hasAttribute(attribute.c_str()) && text == element->getAttribute(attribute.c_str())) continue;
        element->setAttribute(attribute.c_str(), text.c_str());
        changed = true;
      }
    } catch (const xc::DOMException&) {
      svg.Changed();
      return false;
    }
    if (changed) svg.Changed();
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
