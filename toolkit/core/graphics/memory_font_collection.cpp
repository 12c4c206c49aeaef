#include "toolkit/core/graphics/memory_font_collection.h"

#include <new>

#include "foundation/win/com_new.h"
#include "toolkit/core/graphics/graphics_factories.h"

namespace Weft {

using Microsoft::WRL::ComPtr;

template <typename Interface>
HRESULT STDMETHODCALLTYPE FontLoaderObject<Interface>::QueryInterface(REFIID iid, void** object) {
    if (object == nullptr) return E_INVALIDARG;
    if (iid == __uuidof(IUnknown) || iid == __uuidof(Interface)) {
        *object = static_cast<Interface*>(this);
        AddRef();
        return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
}

template <typename Interface>
ULONG STDMETHODCALLTYPE FontLoaderObject<Interface>::AddRef() {
    return ++m_references;
}

template <typename Interface>
ULONG STDMETHODCALLTYPE FontLoaderObject<Interface>::Release() {
    const ULONG left = --m_references;
    if (left == 0) delete this;
    return left;
}

template class FontLoaderObject<IDWriteFontFileLoader>;
template class FontLoaderObject<IDWriteFontCollectionLoader>;
template class FontLoaderObject<IDWriteFontFileEnumerator>;
template class FontLoaderObject<IDWriteFontFileStream>;

HRESULT STDMETHODCALLTYPE FontFileLoader::CreateStreamFromKey(const void* key,
                                                              UINT32 keySize,
                                                              IDWriteFontFileStream** stream) {
    if (stream == nullptr) return E_INVALIDARG;
    *stream = nullptr;
    // A key is the address of one font file entry of this process.
    if (key == nullptr || keySize != sizeof(MemoryFontCollection::FontFile*)) return E_INVALIDARG;
    const auto* entry = *static_cast<MemoryFontCollection::FontFile* const*>(key);
    if (entry == nullptr || entry->bytes.empty() || entry->bytes.size() > UINT32_MAX) return E_FAIL;
    auto* created = new (std::nothrow) FontFileStream(entry->bytes.data(), static_cast<uint32_t>(entry->bytes.size()));
    if (created == nullptr) return E_OUTOFMEMORY;
    *stream = created;
    return S_OK;
}

FontCollectionLoader::FontCollectionLoader(IDWriteFactory* factory,
                                           FontFileLoader* fileLoader,
                                           const MemoryFontCollection::FontFiles* files)
    : m_factory(factory), m_fileLoader(fileLoader), m_files(files) {}

HRESULT STDMETHODCALLTYPE FontCollectionLoader::CreateEnumeratorFromKey(IDWriteFactory*,
                                                                        const void*,
                                                                        UINT32,
                                                                        IDWriteFontFileEnumerator** enumerator) {
    if (enumerator == nullptr) return E_INVALIDARG;
    // The key names the collection, which only ever enumerates its own files.
    *enumerator = new (std::nothrow) FontFileEnumerator(m_factory.Get(), m_fileLoader.Get(), m_files);
    return *enumerator == nullptr ? E_OUTOFMEMORY : S_OK;
}

FontFileEnumerator::FontFileEnumerator(IDWriteFactory* factory,
                                       FontFileLoader* fileLoader,
                                       const MemoryFontCollection::FontFiles* files)
    : m_factory(factory), m_fileLoader(fileLoader), m_files(files) {}

HRESULT STDMETHODCALLTYPE FontFileEnumerator::MoveNext(BOOL* hasCurrentFile) {
    if (hasCurrentFile == nullptr || m_files == nullptr) return E_INVALIDARG;
    ++m_index;
    *hasCurrentFile = m_index < static_cast<int>(m_files->size());
    return S_OK;
}

HRESULT STDMETHODCALLTYPE FontFileEnumerator::GetCurrentFontFile(IDWriteFontFile** fontFile) {
    if (fontFile == nullptr || m_files == nullptr) return E_INVALIDARG;
    *fontFile = nullptr;
    if (m_index < 0 || m_index >= static_cast<int>(m_files->size())) return E_FAIL;
    const MemoryFontCollection::FontFile* entry = (*m_files)[static_cast<size_t>(m_index)].get();
    return m_factory->CreateCustomFontFileReference(&entry, sizeof(entry), m_fileLoader.Get(), fontFile);
}

HRESULT STDMETHODCALLTYPE FontFileStream::ReadFileFragment(const void** fragmentStart,
                                                           UINT64 offset,
                                                           UINT64 size,
                                                           void** context) {
    if (fragmentStart == nullptr || context == nullptr) return E_INVALIDARG;
    *fragmentStart = nullptr;
    *context = nullptr;
    // Compared without adding, so that a huge offset or size cannot wrap around.
    if (offset > m_count || size > m_count - offset) return E_FAIL;
    *fragmentStart = m_bytes + offset;
    return S_OK;
}

void STDMETHODCALLTYPE FontFileStream::ReleaseFileFragment(void*) {}

HRESULT STDMETHODCALLTYPE FontFileStream::GetFileSize(UINT64* size) {
    if (size == nullptr) return E_INVALIDARG;
    *size = m_count;
    return S_OK;
}

HRESULT STDMETHODCALLTYPE FontFileStream::GetLastWriteTime(UINT64* time) {
    if (time == nullptr) return E_INVALIDARG;
    *time = 0;
    return S_OK;
}

MemoryFontCollection::MemoryFontCollection() : m_factory(GetDWriteFactory()) {
    if (!m_factory) return;
    m_fileLoader = utility::makeComObject<FontFileLoader>();
    if (!m_fileLoader) return;
    m_collectionLoader = utility::makeComObject<FontCollectionLoader>(m_factory.Get(), m_fileLoader.Get(), &m_files);
    if (!m_collectionLoader) return;
    if (FAILED(m_factory->RegisterFontFileLoader(m_fileLoader.Get()))) return;
    if (FAILED(m_factory->RegisterFontCollectionLoader(m_collectionLoader.Get()))) {
        m_factory->UnregisterFontFileLoader(m_fileLoader.Get());
        return;
    }
    m_registered = true;
}

MemoryFontCollection::~MemoryFontCollection() {
    Shutdown();
}

bool MemoryFontCollection::AddFont(const wchar_t* name, const void* bytes, size_t count) {
    if (name == nullptr || bytes == nullptr || count == 0 || !m_registered) return false;
    if (m_index.count(name) != 0) return false;
    auto entry = std::make_unique<FontFile>();
    entry->name = name;
    entry->bytes.assign(static_cast<const uint8_t*>(bytes), static_cast<const uint8_t*>(bytes) + count);
    m_files.push_back(std::move(entry));
    m_index.emplace(name, m_files.size() - 1);
    // The built collection no longer matches the list.
    m_collection.Reset();
    return true;
}

IDWriteFontCollection* MemoryFontCollection::GetCollection(const wchar_t* name) {
    if (name != nullptr && m_index.count(name) == 0) return nullptr;
    if (m_files.empty()) return nullptr;
    if (m_collection) return m_collection.Get();
    if (!m_registered || !m_collectionLoader) return nullptr;
    const MemoryFontCollection* key = this;
    if (FAILED(m_factory->CreateCustomFontCollection(m_collectionLoader.Get(), &key, sizeof(key), &m_collection))) {
        m_collection.Reset();
    }
    return m_collection.Get();
}

bool MemoryFontCollection::HasFont(const wchar_t* name) const {
    return name != nullptr && m_index.count(name) != 0;
}

size_t MemoryFontCollection::ByteCount() const {
    size_t bytes = 0;
    for (const auto& file : m_files)
        bytes += file->bytes.size();
    return bytes;
}

void MemoryFontCollection::ClearFonts() {
    m_collection.Reset();
    m_files.clear();
    m_index.clear();
}

void MemoryFontCollection::Shutdown() {
    m_collection.Reset();
    if (m_registered) {
        m_factory->UnregisterFontCollectionLoader(m_collectionLoader.Get());
        m_factory->UnregisterFontFileLoader(m_fileLoader.Get());
        m_registered = false;
    }
    m_files.clear();
    m_index.clear();
    m_collectionLoader.Reset();
    m_fileLoader.Reset();
    m_factory.Reset();
}

namespace {

// Made on first use, after COM and the factories exist; destroyed at exit
// with the program's fonts.
MemoryFontCollection& ProcessCollection() {
    static MemoryFontCollection collection;
    return collection;
}

}  // namespace

ComPtr<IDWriteFontCollection> GetMemoryFontCollection(const wchar_t* face) {
    return ProcessCollection().GetCollection(face);
}

size_t MemoryFontByteCount() {
    return ProcessCollection().ByteCount();
}

bool AddMemoryFont(const wchar_t* face, const void* bytes, size_t count) {
    return ProcessCollection().AddFont(face, bytes, count);
}

}  // namespace Weft
