#pragma once
// The built-in codecs, made by the codec factory. Inside the drawing layer only.
namespace nexa {

class VPictureCodec;

VPictureCodec* NewPNGCodec();
VPictureCodec* NewJPEGCodec();
VPictureCodec* NewGIFCodec();
VPictureCodec* NewBMPCodec();
VPictureCodec* NewSVGCodec();
VPictureCodec* NewPICTCodec();
VPictureCodec* NewNativeCodec();  // ".pic"
VPictureCodec* NewMetaCodec();    // ".qzmeta"
VPictureCodec* NewBlobCodec();
VPictureCodec* NewUnknownDataCodec(const char* identifierUTF8);

}  // namespace nexa
