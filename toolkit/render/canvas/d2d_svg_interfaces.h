#pragma once
// The Direct2D SVG interfaces the canvas asks for at run time. mingw-w64 ships neither
// d2d1_3.h nor d2d1svg.h, so they are declared here from the interface definitions of
// Microsoft's Direct2D reference (learn.microsoft.com, d2d1_3.h: ID2D1DeviceContext1 to
// ID2D1DeviceContext5; d2d1svg.h: ID2D1SvgDocument and ID2D1SvgElement). The slots keep
// the documented order: a method the toolkit never calls holds its slot under its
// documented name with the suffix "_Slot", and the slots after the last method called are
// left out, so CreateSvgDocument is slot 115 of ID2D1DeviceContext5 as documented.

#include <d2d1_1.h>
#include <objidl.h>

// The placeholder of a slot the toolkit never calls.
#define WEFT_D2D_SLOT(name) virtual void STDMETHODCALLTYPE name##_Slot() = 0;

// The slots of each interface in documented order; `SLOT` makes one slot from a name.
// ID2D1SvgDocument's are those between SetViewportSize and GetRoot, ID2D1SvgElement's
// those before RemoveAttribute.
// clang-format off
#define WEFT_D2D_DEVICE_CONTEXT1_SLOTS(SLOT) \
    SLOT(CreateFilledGeometryRealization) \
    SLOT(CreateStrokedGeometryRealization) \
    SLOT(DrawGeometryRealization)
#define WEFT_D2D_DEVICE_CONTEXT2_SLOTS(SLOT) \
    SLOT(CreateInk) \
    SLOT(CreateInkStyle) \
    SLOT(CreateGradientMesh) \
    SLOT(CreateImageSourceFromWic) \
    SLOT(CreateLookupTable3D) \
    SLOT(CreateImageSourceFromDxgi) \
    SLOT(GetGradientMeshWorldBounds) \
    SLOT(DrawInk) \
    SLOT(DrawGradientMesh) \
    SLOT(DrawGdiMetafile) \
    SLOT(CreateTransformedImageSource)
#define WEFT_D2D_DEVICE_CONTEXT3_SLOTS(SLOT) \
    SLOT(CreateSpriteBatch) \
    SLOT(DrawSpriteBatch)
#define WEFT_D2D_DEVICE_CONTEXT4_SLOTS(SLOT) \
    SLOT(CreateSvgGlyphStyle) \
    SLOT(DrawText) \
    SLOT(DrawTextLayout) \
    SLOT(DrawColorBitmapGlyphRun) \
    SLOT(DrawSvgGlyphRun) \
    SLOT(GetColorBitmapGlyphImage) \
    SLOT(GetSvgGlyphImage)
#define WEFT_D2D_SVG_DOCUMENT_SLOTS(SLOT) \
    SLOT(GetViewportSize) \
    SLOT(SetRoot)
#define WEFT_D2D_SVG_ELEMENT_SLOTS(SLOT) \
    SLOT(GetDocument) \
    SLOT(GetTagName) \
    SLOT(GetTagNameLength) \
    SLOT(IsTextContent) \
    SLOT(GetParent) \
    SLOT(HasChildren) \
    SLOT(GetFirstChild) \
    SLOT(GetLastChild) \
    SLOT(GetPreviousChild) \
    SLOT(GetNextChild) \
    SLOT(InsertChildBefore) \
    SLOT(AppendChild) \
    SLOT(ReplaceChild) \
    SLOT(RemoveChild) \
    SLOT(CreateChild) \
    SLOT(IsAttributeSpecified) \
    SLOT(GetSpecifiedAttributeCount) \
    SLOT(GetSpecifiedAttributeName) \
    SLOT(GetSpecifiedAttributeNameLength)
// clang-format on

struct ID2D1SvgElement : public ID2D1Resource {
    WEFT_D2D_SVG_ELEMENT_SLOTS(WEFT_D2D_SLOT)
    virtual HRESULT STDMETHODCALLTYPE RemoveAttribute(PCWSTR name) = 0;
};

struct ID2D1SvgDocument : public ID2D1Resource {
    virtual HRESULT STDMETHODCALLTYPE SetViewportSize(D2D1_SIZE_F viewportSize) = 0;
    WEFT_D2D_SVG_DOCUMENT_SLOTS(WEFT_D2D_SLOT)
    virtual void STDMETHODCALLTYPE GetRoot(ID2D1SvgElement** root) = 0;
};

struct ID2D1DeviceContext1 : public ID2D1DeviceContext {
    WEFT_D2D_DEVICE_CONTEXT1_SLOTS(WEFT_D2D_SLOT)
};

struct ID2D1DeviceContext2 : public ID2D1DeviceContext1 {
    WEFT_D2D_DEVICE_CONTEXT2_SLOTS(WEFT_D2D_SLOT)
};

struct ID2D1DeviceContext3 : public ID2D1DeviceContext2 {
    WEFT_D2D_DEVICE_CONTEXT3_SLOTS(WEFT_D2D_SLOT)
};

struct ID2D1DeviceContext4 : public ID2D1DeviceContext3 {
    WEFT_D2D_DEVICE_CONTEXT4_SLOTS(WEFT_D2D_SLOT)
};

struct ID2D1DeviceContext5 : public ID2D1DeviceContext4 {
    virtual HRESULT STDMETHODCALLTYPE CreateSvgDocument(IStream* inputXmlStream,
                                                        D2D1_SIZE_F viewportSize,
                                                        ID2D1SvgDocument** svgDocument) = 0;
    virtual void STDMETHODCALLTYPE DrawSvgDocument(ID2D1SvgDocument* svgDocument) = 0;
};

__CRT_UUID_DECL(ID2D1DeviceContext5, 0x7836d248, 0x68cc, 0x4df6, 0xb9, 0xe8, 0xde, 0x99, 0x1b, 0xf6, 0x2e, 0xb7)
__CRT_UUID_DECL(ID2D1SvgDocument, 0x86b88e4d, 0xafa4, 0x4d7b, 0x88, 0xe4, 0x68, 0xa5, 0x1c, 0x4a, 0x0a, 0xec)
__CRT_UUID_DECL(ID2D1SvgElement, 0xac7b67a6, 0x183e, 0x49c1, 0xa8, 0x23, 0x0e, 0xbe, 0x40, 0xb0, 0xdb, 0x29)
