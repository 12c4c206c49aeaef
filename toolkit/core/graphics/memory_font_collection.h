#pragma once

#include <windows.h>

#include <dwrite.h>

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <wrl/client.h>

namespace Weft {

class FontCollectionLoader;
class FontFileLoader;

// Font files kept in memory under names and offered to DirectWrite as one
// custom font collection, built on demand and rebuilt after each addition.
// UI thread only; the loader objects count references atomically because
// DirectWrite holds and releases them itself.
class MemoryFontCollection {
public:
    struct FontFile {
        std::wstring name;
        std::vector<uint8_t> bytes;
    };
    // Entries never move: DirectWrite reaches them through their addresses.
    using FontFiles = std::vector<std::unique_ptr<FontFile>>;

    MemoryFontCollection();
    ~MemoryFontCollection();
    MemoryFontCollection(const MemoryFontCollection&) = delete;
    MemoryFontCollection& operator=(const MemoryFontCollection&) = delete;

    // Copies the bytes; false for a name already added (the first stays).
    bool AddFont(const wchar_t* name, const void* bytes, size_t count);
    // The collection of all added fonts, without a reference added; null when
    // `name` is given but was never added, or when nothing was.
    IDWriteFontCollection* GetCollection(const wchar_t* name);
    bool HasFont(const wchar_t* name) const;
    // The bytes of the font files held.
    size_t ByteCount() const;
    void ClearFonts();
    void Shutdown();

private:
    Microsoft::WRL::ComPtr<IDWriteFactory> m_factory;
    Microsoft::WRL::ComPtr<FontFileLoader> m_fileLoader;
    Microsoft::WRL::ComPtr<FontCollectionLoader> m_collectionLoader;
    Microsoft::WRL::ComPtr<IDWriteFontCollection> m_collection;
    FontFiles m_files;
    std::map<std::wstring, size_t> m_index;
    bool m_registered = false;
};

// The process's in-memory collection (made on first use, kept to exit): the
// collection for a text format of `face` with a reference added, or null.
Microsoft::WRL::ComPtr<IDWriteFontCollection> GetMemoryFontCollection(const wchar_t* face);
// The bytes of the process's in-memory font files.
size_t MemoryFontByteCount();
bool AddMemoryFont(const wchar_t* face, const void* bytes, size_t count);

// DirectWrite's loader interfaces over a MemoryFontCollection's files.
template <typename Interface>
class FontLoaderObject : public Interface {
public:
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override;
    ULONG STDMETHODCALLTYPE AddRef() override;
    ULONG STDMETHODCALLTYPE Release() override;

protected:
    virtual ~FontLoaderObject() = default;

private:
    std::atomic<ULONG> m_references{1};
};

class FontFileLoader final : public FontLoaderObject<IDWriteFontFileLoader> {
public:
    HRESULT STDMETHODCALLTYPE CreateStreamFromKey(const void* key,
                                                  UINT32 keySize,
                                                  IDWriteFontFileStream** stream) override;
};

class FontCollectionLoader final : public FontLoaderObject<IDWriteFontCollectionLoader> {
public:
    FontCollectionLoader(IDWriteFactory* factory,
                         FontFileLoader* fileLoader,
                         const MemoryFontCollection::FontFiles* files);
    HRESULT STDMETHODCALLTYPE CreateEnumeratorFromKey(IDWriteFactory* factory,
                                                      const void* key,
                                                      UINT32 keySize,
                                                      IDWriteFontFileEnumerator** enumerator) override;

private:
    Microsoft::WRL::ComPtr<IDWriteFactory> m_factory;
    Microsoft::WRL::ComPtr<FontFileLoader> m_fileLoader;
    const MemoryFontCollection::FontFiles* m_files;
};

class FontFileEnumerator final : public FontLoaderObject<IDWriteFontFileEnumerator> {
public:
    FontFileEnumerator(IDWriteFactory* factory,
                       FontFileLoader* fileLoader,
                       const MemoryFontCollection::FontFiles* files);
    HRESULT STDMETHODCALLTYPE MoveNext(BOOL* hasCurrentFile) override;
    HRESULT STDMETHODCALLTYPE GetCurrentFontFile(IDWriteFontFile** fontFile) override;

private:
    Microsoft::WRL::ComPtr<IDWriteFactory> m_factory;
    Microsoft::WRL::ComPtr<FontFileLoader> m_fileLoader;
    const MemoryFontCollection::FontFiles* m_files;
    int m_index = -1;
};

// Reads straight from a font file's bytes, which outlive it.
class FontFileStream final : public FontLoaderObject<IDWriteFontFileStream> {
public:
    FontFileStream(const uint8_t* bytes, uint32_t count) : m_bytes(bytes), m_count(count) {}
    HRESULT STDMETHODCALLTYPE ReadFileFragment(const void** fragmentStart,
                                               UINT64 offset,
                                               UINT64 size,
                                               void** context) override;
    void STDMETHODCALLTYPE ReleaseFileFragment(void* context) override;
    HRESULT STDMETHODCALLTYPE GetFileSize(UINT64* size) override;
    HRESULT STDMETHODCALLTYPE GetLastWriteTime(UINT64* time) override;

private:
    const uint8_t* m_bytes;
    uint32_t m_count;
};

}  // namespace Weft
