#pragma once

#include <windows.h>

#include <stddef.h>

namespace Weft {

class CXmlMarkup;

// A read-only handle on one element of a parsed document. It is a small value
// that callers copy freely; it stays meaningful while its markup holds the
// same document. On an invalid node every pointer result is null, every count
// 0, every test false and every navigation gives an invalid node.
class CXmlNode {
public:
    static constexpr int kMaxAttributes = 64;

    CXmlNode();

    bool IsValid() const { return m_pOwner != nullptr; }
    const wchar_t* GetName() const;
    const wchar_t* GetText() const;
    CXmlNode GetParent() const;
    CXmlNode GetFirstChild() const;
    CXmlNode FindChild(const wchar_t* name) const;
    CXmlNode GetNextSibling() const;
    bool HasChildren() const;
    bool HasNextSibling() const;

    bool HasAttributes() const;
    bool HasAttribute(const wchar_t* name) const;
    int GetAttributeCount() const;
    const wchar_t* GetAttributeName(int index) const;
    const wchar_t* GetAttributeValue(int index) const;
    const wchar_t* FindAttribute(const wchar_t* name) const;
    // Fixed-length copies of at most `count` characters: a shorter value is
    // padded with terminators, a longer one is cut without a terminator.
    bool CopyAttributeValue(int index, wchar_t* buffer, size_t count) const;
    bool CopyAttribute(const wchar_t* name, wchar_t* buffer, size_t count) const;

private:
    friend class CXmlMarkup;
    CXmlNode(CXmlMarkup* owner, ULONG index);

    // Indexes the start tag's attributes on first use.
    void MapAttributes() const;
    int IndexOfAttribute(const wchar_t* name) const;

    CXmlMarkup* m_pOwner;
    ULONG m_iPos;
    mutable ULONG m_nAttributes;
    mutable ULONG m_aAttributes[kMaxAttributes * 2];
};

// The toolkit's reader for skin XML. It copies a document into one buffer,
// parses it once into a flat table of element records and rewrites the buffer
// in place so that names, values and texts can be handed out as pointers into
// it. It reads elements, double-quoted attributes, text content and the five
// named entities; constructs that begin with "<!" or "<?" are skipped.
class CXmlMarkup {
public:
    static constexpr int kErrorMessageUnits = 100;
    static constexpr int kErrorLocationUnits = 50;
    // Elements nest at most this deep: the reader recurses once per level.
    static constexpr int kMaxDepth = 512;

    enum Encoding { kUtf8 = 0, kAnsi = 2, kUtf16WithMark = 1 };

    explicit CXmlMarkup(const wchar_t* text = nullptr);
    CXmlMarkup(const CXmlMarkup&) = delete;
    CXmlMarkup& operator=(const CXmlMarkup&) = delete;
    ~CXmlMarkup();

    bool LoadText(const wchar_t* text);
    bool LoadFromBytes(const void* bytes, size_t length, int encoding = kUtf8);
    // Reads a skin file through the resource reader (disk, then the package).
    bool LoadFromFile(const wchar_t* name, int encoding = kUtf8);
    void Release();
    bool IsValid() const { return m_pElements != nullptr; }
    CXmlNode GetRoot();
    void SetKeepWhitespace(bool keep) { m_bKeepWhitespace = keep; }

    const wchar_t* GetLastErrorMessage() const { return m_szErrorMsg; }
    const wchar_t* GetLastErrorLocation() const { return m_szErrorXml; }

private:
    friend class CXmlNode;

    struct Element {
        ULONG name;
        ULONG child;
        ULONG next;
        ULONG parent;
        ULONG data;
    };

    bool ParseDocument();
    // Reads the elements of one level; `depth` counts the levels down to this
    // one, the document's own elements being the first.
    bool ParseLevel(wchar_t*& text, ULONG parent, int depth);
    bool ParseAttributes(wchar_t*& text);
    // Decodes entities over the text itself, up to `end`, a NUL or the end of
    // the document; freed positions are filled with spaces.
    void DecodeText(wchar_t*& text, wchar_t*& dest, wchar_t end);
    Element* ReserveElement();
    bool Fail(const wchar_t* message, const wchar_t* location);

    wchar_t* m_pstrXml;
    Element* m_pElements;
    ULONG m_nElements;
    ULONG m_nReservedElements;
    wchar_t m_szErrorMsg[kErrorMessageUnits];
    wchar_t m_szErrorXml[kErrorLocationUnits];
    bool m_bKeepWhitespace;
};

}  // namespace Weft
