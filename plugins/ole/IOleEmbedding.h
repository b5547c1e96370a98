#pragma once
// What the area container asks of the platform's object embedding. Windows embeds OLE
// objects; elsewhere the implementation embeds a file, which its desktop opens for editing.
// Storage bytes are the implementation's own and travel unchanged through the field.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class IEmbeddedObject {
 public:
  virtual ~IEmbeddedObject() = default;
  // The object's storage, as the field keeps it.
  virtual bool Save(std::vector<uint8_t>& storage) const = 0;
  // Verb 0 is the primary one (edit or open); false when the object has no such verb.
  virtual bool RunVerb(int32_t verb) = 0;
  virtual std::vector<std::string> GetVerbNames() const = 0;
  // Extent in pixels; false when the object cannot run.
  virtual bool GetExtent(int16_t& width, int16_t& height) const = 0;
  // What the area shows of it: a name under its icon.
  virtual std::string GetDisplayName() const = 0;
};

class IOleEmbedding {
 public:
  virtual ~IOleEmbedding() = default;
  // False: embedding is unusable and areas only show why.
  virtual bool Initialize() = 0;
  virtual void Uninitialize() = 0;
  virtual std::unique_ptr<IEmbeddedObject> CreateFromFile(const std::string& path) = 0;
  virtual std::unique_ptr<IEmbeddedObject> Load(const std::vector<uint8_t>& storage) = 0;
  // Whether the clipboard holds something an object can be made of (paste enabled).
  virtual bool CanCreateFromClipboard() = 0;
  virtual std::unique_ptr<IEmbeddedObject> CreateFromClipboard() = 0;
};
