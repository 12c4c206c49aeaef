/*
 * Parses skin XML into a flat table of element records that hold offsets into one wide-character
 * copy of the document, which parsing rewrites in place. Each load releases the previous document,
 * fills m_pstrXml and runs ParseDocument, which recurses through ParseLevel once per nesting
 * level. Along the way, ParseAttributes and DecodeText turn tag punctuation into terminators or
 * spaces and decode entities over the text itself. Offsets rather than pointers let the table be
 * reallocated as it grows. CXmlNode handles pair the markup pointer with a record index, read
 * names and texts straight from the buffer and rescan the rewritten start tag for attributes, so
 * they are meaningful only until the next load or Release.
 */
#include "toolkit/core/skin/xml_markup.h"

#include <stdlib.h>
#include <string.h>
#include <wchar.h>
#include <wctype.h>

#include <limits>

#include "toolkit/core/skin/skin_resources.h"

namespace Weft {

namespace {

constexpr ULONG kFirstReservation = 500;

// Every control character counts as whitespace; NUL does not, so each skip stops at the end of the
// text.
bool IsWhitespace(wchar_t ch) {
    return ch >= 1 && ch <= 32;
}

bool IsNameChar(wchar_t ch) {
    return ch == L'_' || ch == L':' || iswalnum(ch);
}

template <typename Char>
void SkipWhitespace(Char*& text) {
    while (IsWhitespace(*text))
        ++text;
}

template <typename Char>
void SkipName(Char*& text) {
    while (IsNameChar(*text))
        ++text;
}

struct Entity {
    const wchar_t* spelling;
    size_t length;
    wchar_t ch;
};

// The lengths include "&" and ";", so "&lt;" is 4. Numeric references such as "&#65;" match none
// of these and are copied as they stand.
const Entity kEntities[] = {
    {L"&amp;", 5, L'&'}, {L"&apos;", 6, L'\''}, {L"&lt;", 4, L'<'}, {L"&gt;", 4, L'>'}, {L"&quot;", 6, L'"'},
};

// Copies `source` into a fixed buffer of `units`, cut to fit and terminated.
void CopyBounded(wchar_t* buffer, size_t units, const wchar_t* source) {
    // With units 4, "Hello" becomes "Hel" and a terminator.
    size_t i = 0;
    for (; i + 1 < units && source[i] != L'\0'; ++i)
        buffer[i] = source[i];
    buffer[i] = L'\0';
}

}  // namespace

// ---------------------------------------------------------------------------
// CXmlNode

CXmlNode::CXmlNode() : m_pOwner(nullptr), m_iPos(0), m_nAttributes(0) {}

CXmlNode::CXmlNode(CXmlMarkup* owner, ULONG index) : m_pOwner(owner), m_iPos(index), m_nAttributes(0) {}

const wchar_t* CXmlNode::GetName() const {
    if (m_pOwner == nullptr) return nullptr;
    return m_pOwner->m_pstrXml + m_pOwner->m_pElements[m_iPos].name;
}

const wchar_t* CXmlNode::GetText() const {
    if (m_pOwner == nullptr) return nullptr;
    // For "<a/>" the offset sits on the overwritten "/", giving "". Otherwise it points at the
    // decoded text before the first child tag or the closing tag.
    return m_pOwner->m_pstrXml + m_pOwner->m_pElements[m_iPos].data;
}

CXmlNode CXmlNode::GetParent() const {
    if (m_pOwner == nullptr) return CXmlNode();
    const ULONG parent = m_pOwner->m_pElements[m_iPos].parent;
    // A parent of 0, the reserved slot, marks a top-level element.
    return parent == 0 ? CXmlNode() : CXmlNode(m_pOwner, parent);
}

CXmlNode CXmlNode::GetFirstChild() const {
    if (m_pOwner == nullptr) return CXmlNode();
    const ULONG child = m_pOwner->m_pElements[m_iPos].child;
    return child == 0 ? CXmlNode() : CXmlNode(m_pOwner, child);
}

CXmlNode CXmlNode::GetNextSibling() const {
    if (m_pOwner == nullptr) return CXmlNode();
    const ULONG next = m_pOwner->m_pElements[m_iPos].next;
    return next == 0 ? CXmlNode() : CXmlNode(m_pOwner, next);
}

CXmlNode CXmlNode::FindChild(const wchar_t* name) const {
    if (m_pOwner == nullptr || name == nullptr) return CXmlNode();
    for (CXmlNode child = GetFirstChild(); child.IsValid(); child = child.GetNextSibling()) {
        if (wcscmp(child.GetName(), name) == 0) return child;
    }
    return CXmlNode();
}

bool CXmlNode::HasChildren() const {
    return m_pOwner != nullptr && m_pOwner->m_pElements[m_iPos].child != 0;
}

bool CXmlNode::HasNextSibling() const {
    return m_pOwner != nullptr && m_pOwner->m_pElements[m_iPos].next != 0;
}

// Walks the start tag as the parser rewrote it, up to the text offset. For a="x", the buffer after
// the element name's terminator holds a, a terminator, the opening quote, x and a terminator, with
// only whitespace allowed in between.
void CXmlNode::MapAttributes() const {
    m_nAttributes = 0;
    const wchar_t* xml = m_pOwner->m_pstrXml;
    const CXmlMarkup::Element& element = m_pOwner->m_pElements[m_iPos];
    const wchar_t* text = xml + element.name;
    const wchar_t* const data = xml + element.data;
    text += wcslen(text) + 1;
    while (text < data) {
        SkipWhitespace(text);
        if (text >= data) return;
        const wchar_t* name = text;
        SkipName(text);
        // Every indexed name was terminated by the parser; anything else ends the tag.
        if (*text != L'\0') return;
        ++text;
        SkipWhitespace(text);
        if (*text != L'"') return;
        ++text;
        m_aAttributes[m_nAttributes * 2] = static_cast<ULONG>(name - xml);
        m_aAttributes[m_nAttributes * 2 + 1] = static_cast<ULONG>(text - xml);
        if (++m_nAttributes == kMaxAttributes) return;
        text += wcslen(text) + 1;
    }
}

bool CXmlNode::HasAttributes() const {
    return GetAttributeCount() > 0;
}

int CXmlNode::GetAttributeCount() const {
    if (m_pOwner == nullptr) return 0;
    // The map is cached in this handle and its copies; a node without attributes rescans on each
    // call.
    if (m_nAttributes == 0) MapAttributes();
    return static_cast<int>(m_nAttributes);
}

const wchar_t* CXmlNode::GetAttributeName(int index) const {
    if (m_pOwner == nullptr) return nullptr;
    if (index < 0 || index >= GetAttributeCount()) return L"";
    return m_pOwner->m_pstrXml + m_aAttributes[index * 2];
}

const wchar_t* CXmlNode::GetAttributeValue(int index) const {
    if (m_pOwner == nullptr) return nullptr;
    if (index < 0 || index >= GetAttributeCount()) return L"";
    return m_pOwner->m_pstrXml + m_aAttributes[index * 2 + 1];
}

int CXmlNode::IndexOfAttribute(const wchar_t* name) const {
    if (m_pOwner == nullptr || name == nullptr) return -1;
    const int count = GetAttributeCount();
    for (int i = 0; i < count; ++i) {
        if (wcscmp(m_pOwner->m_pstrXml + m_aAttributes[i * 2], name) == 0) return i;
    }
    return -1;
}

bool CXmlNode::HasAttribute(const wchar_t* name) const {
    return IndexOfAttribute(name) >= 0;
}

const wchar_t* CXmlNode::FindAttribute(const wchar_t* name) const {
    if (m_pOwner == nullptr) return nullptr;
    const int index = IndexOfAttribute(name);
    // A missing attribute and an empty one both give ""; HasAttribute tells them apart.
    return index < 0 ? L"" : GetAttributeValue(index);
}

bool CXmlNode::CopyAttributeValue(int index, wchar_t* buffer, size_t count) const {
    if (m_pOwner == nullptr || buffer == nullptr) return false;
    if (index < 0 || index >= GetAttributeCount()) return false;
    wcsncpy(buffer, GetAttributeValue(index), count);
    return true;
}

bool CXmlNode::CopyAttribute(const wchar_t* name, wchar_t* buffer, size_t count) const {
    const int index = IndexOfAttribute(name);
    return index >= 0 && CopyAttributeValue(index, buffer, count);
}

// ---------------------------------------------------------------------------
// CXmlMarkup

CXmlMarkup::CXmlMarkup(const wchar_t* text)
    : m_pstrXml(nullptr),
      m_pElements(nullptr),
      m_nElements(0),
      m_nReservedElements(0),
      m_szErrorMsg{},
      m_szErrorXml{},
      m_bKeepWhitespace(true) {
    // m_bKeepWhitespace is still true here, so SetKeepWhitespace affects only later loads.
    if (text != nullptr) LoadText(text);
}

CXmlMarkup::~CXmlMarkup() {
    Release();
}

// The error texts are kept, so they still report a failure after Fail has released the buffers.
void CXmlMarkup::Release() {
    free(m_pstrXml);
    free(m_pElements);
    m_pstrXml = nullptr;
    m_pElements = nullptr;
    m_nElements = 0;
    m_nReservedElements = 0;
}

bool CXmlMarkup::LoadText(const wchar_t* text) {
    Release();
    if (text == nullptr) text = L"";
    // A null text loads as the empty document: the load succeeds, but GetRoot gives an invalid
    // node.
    const size_t bytes = (wcslen(text) + 1) * sizeof(wchar_t);
    m_pstrXml = static_cast<wchar_t*>(malloc(bytes));
    if (m_pstrXml == nullptr) return Fail(L"Out of memory", L"");
    memcpy(m_pstrXml, text, bytes);
    return ParseDocument();
}

bool CXmlMarkup::LoadFromBytes(const void* bytes, size_t length, int encoding) {
    Release();
    const unsigned char* data = static_cast<const unsigned char*>(bytes);
    if (data == nullptr) length = 0;
    // MultiByteToWideChar takes an int length, so larger input fails here.
    if (length > static_cast<size_t>(std::numeric_limits<int>::max())) {
        return Fail(L"Document too large", L"");
    }
    if (encoding == kUtf8 || encoding == kAnsi) {
        if (encoding == kUtf8 && length >= 3 && data[0] == 0xEF && data[1] == 0xBB && data[2] == 0xBF) {
            data += 3;
            length -= 3;
        }
        const UINT codePage = encoding == kUtf8 ? CP_UTF8 : CP_ACP;
        const char* source = reinterpret_cast<const char*>(data);
        // The first call only measures; the extra unit holds the terminator written below.
        const int units =
            length == 0 ? 0 : MultiByteToWideChar(codePage, 0, source, static_cast<int>(length), nullptr, 0);
        m_pstrXml = static_cast<wchar_t*>(malloc((static_cast<size_t>(units) + 1) * sizeof(wchar_t)));
        if (m_pstrXml == nullptr) return Fail(L"Out of memory", L"");
        if (units > 0) {
            MultiByteToWideChar(codePage, 0, source, static_cast<int>(length), m_pstrXml, units);
        }
        m_pstrXml[units] = L'\0';
        return ParseDocument();
    }
    // UTF-16, which must begin with its byte-order mark.
    const bool littleEndian = length >= 2 && data[0] == 0xFF && data[1] == 0xFE;
    const bool bigEndian = length >= 2 && data[0] == 0xFE && data[1] == 0xFF;
    if (!littleEndian && !bigEndian) return Fail(L"Missing byte-order mark", L"");
    // The mark is dropped and an odd last byte is ignored: 7 bytes give 7 / 2 - 1 = 2 units. The
    // mark check ensures the length is at least 2.
    const size_t units = length / 2 - 1;
    m_pstrXml = static_cast<wchar_t*>(malloc((units + 1) * sizeof(wchar_t)));
    if (m_pstrXml == nullptr) return Fail(L"Out of memory", L"");
    for (size_t i = 0; i < units; ++i) {
        // Each unit is built byte by byte, so big-endian input is swapped and the bytes need not
        // be aligned.
        const unsigned char first = data[2 + i * 2];
        const unsigned char second = data[3 + i * 2];
        m_pstrXml[i] =
            littleEndian ? static_cast<wchar_t>(first | (second << 8)) : static_cast<wchar_t>((first << 8) | second);
    }
    m_pstrXml[units] = L'\0';
    return ParseDocument();
}

bool CXmlMarkup::LoadFromFile(const wchar_t* name, int encoding) {
    // Released first, so an unreadable file leaves the markup empty and sets no new error message.
    Release();
    size_t size = 0;
    void* bytes = ReadResourceFile(name, &size);
    if (bytes == nullptr) return false;
    const bool loaded = LoadFromBytes(bytes, size, encoding);
    free(bytes);
    return loaded;
}

CXmlNode CXmlMarkup::GetRoot() {
    if (m_nElements < 2) return CXmlNode();
    return CXmlNode(this, 1);
}

CXmlMarkup::Element* CXmlMarkup::ReserveElement() {
    if (m_nElements == m_nReservedElements) {
        // Growth runs 500, then 1250 (500 + 250 + 500), then 2375. A result below the old size
        // means the ULONG wrapped.
        const ULONG reserved = m_nReservedElements == 0
                                   ? kFirstReservation
                                   : m_nReservedElements + m_nReservedElements / 2 + kFirstReservation;
        if (reserved < m_nReservedElements) return nullptr;
        void* grown = realloc(m_pElements, static_cast<size_t>(reserved) * sizeof(Element));
        if (grown == nullptr) return nullptr;
        m_pElements = static_cast<Element*>(grown);
        m_nReservedElements = reserved;
    }
    // realloc may move the table, so callers keep indices, not pointers, across reservations.
    return &m_pElements[m_nElements++];
}

bool CXmlMarkup::Fail(const wchar_t* message, const wchar_t* location) {
    // The location usually points into m_pstrXml, so it is copied before Release frees that
    // buffer.
    CopyBounded(m_szErrorMsg, kErrorMessageUnits, message);
    CopyBounded(m_szErrorXml, kErrorLocationUnits, location);
    Release();
    return false;
}

bool CXmlMarkup::ParseDocument() {
    // Index 0 is never an element, so that 0 can mean "none" in every link.
    if (ReserveElement() == nullptr) return Fail(L"Out of memory", L"");
    m_szErrorMsg[0] = L'\0';
    m_szErrorXml[0] = L'\0';
    wchar_t* text = m_pstrXml;
    return ParseLevel(text, 0, 1);
}

// Reads sibling elements until a closing tag or the end of the text. It chains them through next
// and hangs the first one under the parent's child.
bool CXmlMarkup::ParseLevel(wchar_t*& text, ULONG parent, int depth) {
    ULONG previous = 0;
    SkipWhitespace(text);
    for (;;) {
        // The text may end only at parent 0 or 1, so "<Styles><Style/>" loads without "</Styles>";
        // deeper open elements fail.
        if (*text == L'\0' && parent <= 1) return true;
        SkipWhitespace(text);
        // After a child, only elements, comments and declarations may follow; any other text fails
        // here.
        if (*text != L'<') return Fail(L"Expected start tag", text);
        if (text[1] == L'/') return true;
        *text++ = L'\0';
        SkipWhitespace(text);
        // "<!" runs to "->" and "<?" runs to "?>", which covers "<!-- note -->" and "<?xml ...?>".
        // When no end is found, the rest of the text is skipped.
        if (*text == L'!' || *text == L'?') {
            const wchar_t closer = *text == L'!' ? L'-' : L'?';
            while (*text != L'\0' && !(text[0] == closer && text[1] == L'>'))
                text = CharNextW(text);
            if (*text != L'\0') text += 2;
            SkipWhitespace(text);
            continue;
        }

        // Depth 1 is the top level, so an element at level 513 fails.
        if (depth > kMaxDepth) return Fail(L"Elements nested too deeply", text);
        Element* element = ReserveElement();
        if (element == nullptr) return Fail(L"Out of memory", text);
        const ULONG index = static_cast<ULONG>(element - m_pElements);
        element->name = static_cast<ULONG>(text - m_pstrXml);
        element->parent = parent;
        element->child = 0;
        element->next = 0;
        element->data = 0;
        // Top-level elements are not hung under slot 0; the first one is index 1 and the rest
        // follow through next.
        if (previous != 0) {
            m_pElements[previous].next = index;
        } else if (parent != 0) {
            m_pElements[parent].child = index;
        }
        previous = index;

        wchar_t* const name = text;
        SkipName(text);
        wchar_t* const nameEnd = text;
        if (*text == L'\0') return Fail(L"Error parsing element name", text);
        if (!ParseAttributes(text)) return false;
        SkipWhitespace(text);

        // The "/" becomes the name's terminator when there are no attributes, and it leaves the
        // element an empty text.
        if (text[0] == L'/' && text[1] == L'>') {
            m_pElements[index].data = static_cast<ULONG>(text - m_pstrXml);
            *text = L'\0';
            text += 2;
        } else {
            if (*text != L'>') return Fail(L"Expected start-tag closing", text);
            ++text;
            m_pElements[index].data = static_cast<ULONG>(text - m_pstrXml);
            wchar_t* dest = text;
            DecodeText(text, dest, L'<');
            // The text ended inside this element's content, which is accepted only at parent 0 or
            // 1.
            if (*text == L'\0') {
                *dest = L'\0';
                *nameEnd = L'\0';
                if (parent <= 1) return true;
                return Fail(L"Expected end-tag start", text);
            }
            if (text[1] != L'/') {
                // The children may grow the element table: no element pointer is
                // held across this call.
                if (!ParseLevel(text, index, depth + 1)) return false;
            }
            // The terminator may land on the "<" of the closing tag: look first.
            const bool closingTag = text[0] == L'<' && text[1] == L'/';
            *dest = L'\0';
            if (closingTag) {
                text += 2;
                SkipWhitespace(text);
                // Without attributes the name is not terminated yet, so it is compared by length.
                // "</Item >" matches "Item", while "</Items>" passes the prefix and then fails on
                // "s".
                const size_t nameLength = static_cast<size_t>(nameEnd - name);
                if (wcsncmp(text, name, nameLength) != 0) return Fail(L"Unmatched closing tag", text);
                text += nameLength;
                SkipWhitespace(text);
                if (*text != L'>') {
                    return Fail(L"Unmatched closing tag", *text == L'\0' ? text : text + 1);
                }
                ++text;
            }
        }
        *nameEnd = L'\0';
        SkipWhitespace(text);
    }
}

// Stops on the tag's "/" or ">" and leaves it for ParseLevel; only double-quoted values are
// accepted.
bool CXmlMarkup::ParseAttributes(wchar_t*& text) {
    if (*text == L'>') return true;
    // An empty-element tag right after the name: the "/" terminates the name
    // when the tag is closed.
    if (text[0] == L'/' && text[1] == L'>') return true;
    *text++ = L'\0';
    SkipWhitespace(text);
    while (*text != L'\0' && *text != L'/' && *text != L'>') {
        SkipName(text);
        wchar_t* const nameEnd = text;
        SkipWhitespace(text);
        // Next, the "=" becomes a space rather than a terminator, because MapAttributes skips
        // whitespace between a name's terminator and the opening quote. The terminator is written
        // second so that in a="x", where the name ends on the "=" itself, it wins over the space.
        if (*text != L'=') return Fail(L"Error while parsing attributes", text);
        *text++ = L' ';
        *nameEnd = L'\0';
        SkipWhitespace(text);
        if (*text != L'"') return Fail(L"Expected attribute value", text + (*text == L'\0' ? 0 : 1));
        ++text;
        wchar_t* dest = text;
        DecodeText(text, dest, L'"');
        if (*text == L'\0') return Fail(L"Error while parsing attribute string", text);
        *dest = L'\0';
        // When entities shortened the value, the closing quote becomes a space so MapAttributes
        // can skip it. Otherwise the terminator just written already sits on the quote.
        if (dest != text) *text = L' ';
        ++text;
        SkipWhitespace(text);
    }
    return true;
}

// Copies from text down to dest, which never runs ahead of it, so decoding works in place. Both
// stop on end or NUL, with text left on that character.
void CXmlMarkup::DecodeText(wchar_t*& text, wchar_t*& dest, wchar_t end) {
    while (*text != L'\0' && *text != end) {
        if (*text == L'&') {
            bool decoded = false;
            for (const Entity& entity : kEntities) {
                if (wcsncmp(text, entity.spelling, entity.length) == 0) {
                    *dest++ = entity.ch;
                    text += entity.length;
                    decoded = true;
                    break;
                }
            }
            if (decoded) continue;
        }
        // With m_bKeepWhitespace off, each literal space is kept and any whitespace right after it
        // is dropped, so "a \n\t b" becomes "a b".
        if (*text == L' ') {
            *dest++ = *text++;
            if (!m_bKeepWhitespace) {
                while (IsWhitespace(*text))
                    ++text;
            }
            continue;
        }
        // CharNextW steps over a whole character, so a surrogate pair is copied as one; the
        // one-unit fallback guarantees progress.
        wchar_t* next = CharNextW(text);
        if (next == text) next = text + 1;
        while (text < next && *text != L'\0')
            *dest++ = *text++;
    }
    // Blank the freed positions so that a start tag can be walked again later.
    for (wchar_t* fill = dest; fill < text; ++fill)
        *fill = L' ';
}

}  // namespace Weft
