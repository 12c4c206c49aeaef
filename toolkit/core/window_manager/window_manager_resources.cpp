/*
 * Keeps the fonts, images and default colours a window draws with, in two sets: one per manager
 * and one shared set that every manager reads and that lives to process end. Fonts are stored
 * under their id as a decimal string. A lookup tries the manager's own set, then the shared one,
 * then builds a descriptive font whose id encodes face range, size and style, and finally falls
 * back to a default font. Each font record holds a DirectWrite text format, a GDI font and text
 * metrics, made lazily or rebuilt in place when the DPI changes. Images are stored under their
 * name plus a corner-radius suffix, and a record registered again or reloaded is refilled in
 * place, so pointers held by controls stay valid.
 */
#include <wchar.h>

#include <algorithm>
#include <map>
#include <memory>
#include <new>
#include <string>
#include <utility>

#include "foundation/task/main_thread.h"
#include "toolkit/core/base/system_version.h"
#include "toolkit/core/control/control.h"
#include "toolkit/core/graphics/dpi_scaling.h"
#include "toolkit/core/graphics/graphics_factories.h"
#include "toolkit/core/graphics/memory_font_collection.h"
#include "toolkit/core/image/image_decoder.h"
#include "toolkit/core/uia/uia_bridge.h"
#include "toolkit/core/window_manager/window_manager.h"

namespace Weft {

using Microsoft::WRL::ComPtr;

namespace {

constexpr wchar_t kLocale[] = L"zh-cn";
// Ids from this value up are descriptive font ids, and from kLongDescriptiveIds up they take the
// long form; MakeDescriptiveFont reads the digits.
constexpr int kDescriptiveIds = 100000;
constexpr int kLongDescriptiveIds = 10000000;

// The shared set lives to process end by design: records handed out from it may be
// used by any window until the very last paint.
ResourceSet& Shared() {
    static ResourceSet* shared = new ResourceSet;
    return *shared;
}

// The size a font is actually made at: the asked size times the process DPI scale while scaling is
// on, truncated; 12 at 1.5 gives 18.
int SizeInUse(int size) {
    return IsDpiScaling() ? static_cast<int>(static_cast<float>(size) * GetDpiScale()) : size;
}

// Weights outside 1 to 999 are pulled to the nearest end.
int ClampWeight(int weight) {
    return std::clamp(weight, 1, 999);
}

CWeftString IdKey(int id) {
    CWeftString key;
    key.SmallFormat(L"%d", id);
    return key;
}

FontInfo* FindIn(ResourceSet& set, int id) {
    return static_cast<FontInfo*>(set.fonts.Find(IdKey(id)));
}

// Visits the records of a table; stops when `visit` returns true and returns its key.
template <typename Visit>
const wchar_t* FindRecord(CStringPointerMap& table, Visit visit) {
    for (int i = 0; i < table.GetSize(); ++i) {
        const wchar_t* key = table.GetAt(i);
        // Null keys are skipped, and each record is looked up again through its key.
        if (key != nullptr && visit(static_cast<FontInfo*>(table.Find(key, false)))) return key;
    }
    return nullptr;
}

void DestroyAllFonts(CStringPointerMap& table) {
    for (int i = 0; i < table.GetSize(); ++i) {
        // The table holds raw pointers, so each record is deleted before the table is emptied.
        if (const wchar_t* key = table.GetAt(i)) delete static_cast<FontInfo*>(table.Find(key, false));
    }
    table.RemoveAll();
}

template <typename Visit>
void ForEachImage(CStringPointerMap& table, Visit visit) {
    for (int i = 0; i < table.GetSize(); ++i) {
        if (const wchar_t* key = table.GetAt(i)) visit(static_cast<ImageData*>(table.Find(key, false)));
    }
}

void FreeAllImages(CStringPointerMap& table) {
    ForEachImage(table, [](ImageData* image) { FreeImageData(image, true); });
    table.RemoveAll();
}

// A LOGFONTW of the stock GUI font with the face (cut to fit) and the default character set.
LOGFONTW StockLogFont(const wchar_t* face) {
    LOGFONTW logFont = {};
    ::GetObjectW(::GetStockObject(DEFAULT_GUI_FONT), sizeof(logFont), &logFont);
    // The face is cut to LF_FACESIZE - 1 characters and always terminated.
    wcsncpy(logFont.lfFaceName, face, LF_FACESIZE - 1);
    logFont.lfFaceName[LF_FACESIZE - 1] = L'\0';
    logFont.lfCharSet = DEFAULT_CHARSET;
    return logFont;
}

void FillDefaultSharedSet(ResourceSet& shared) {
    // Runs once per process, from the first manager's constructor, while the shared default font
    // has no face.
    shared.colors[static_cast<int>(DefaultColor::kDisabledText)] = 0xFFA7A6AA;
    shared.colors[static_cast<int>(DefaultColor::kText)] = 0xFF000000;
    shared.colors[static_cast<int>(DefaultColor::kLink)] = 0xFF0000FF;
    shared.colors[static_cast<int>(DefaultColor::kLinkHover)] = 0xFFD3215F;
    shared.colors[static_cast<int>(DefaultColor::kSelectedBackground)] = 0xFFBAE4FF;
    LOGFONTW logFont = {};
    ::GetObjectW(::GetStockObject(DEFAULT_GUI_FONT), sizeof(logFont), &logFont);
    logFont.lfCharSet = DEFAULT_CHARSET;
    FontInfo& font = shared.defaultFont;
    font.handle.reset(::CreateFontIndirectW(&logFont));
    font.face = logFont.lfFaceName;
    // lfHeight counts a character height when negative, so its negation is taken as the size.
    font.size = -logFont.lfHeight;
    font.unscaledSize = font.size;
    font.weight = logFont.lfWeight;
    font.bold = logFont.lfWeight >= FW_BOLD;
    font.underline = logFont.lfUnderline == 1;
    font.italic = logFont.lfItalic == 1;
}

// Which size a face search compares: the size asked for (by the reading rule) or the size in use.
enum class FontSizeKind { kAsked, kInUse };

// A record of the face, size, bold, underline and italic asked for.
auto FontMatcher(const wchar_t* face, int size, FontSizeKind kind, bool bold, bool underline, bool italic) {
    return [=](FontInfo* font) {
        // kAsked compares GetFontSize, the unscaled size when one is set; kInUse compares the size
        // the font was made at.
        const int fontSize = kind == FontSizeKind::kAsked ? CWindowManagerUI::GetFontSize(font) : font->size;
        return font->face == face && fontSize == size && font->bold == bold && font->underline == underline &&
               font->italic == italic;
    };
}

// The loader's source for an image name: a resource id read from its leading digits
// when it names a resource of a type, else the name itself.
XmlSource ImageSource(const wchar_t* name, const wchar_t* type) {
    // With a type and a leading digit, the name is read as a number: "130abc" gives resource 130.
    // Any other name is passed on as it is.
    return type != nullptr && iswdigit(name[0]) ? XmlSource(static_cast<unsigned int>(_wtoi(name))) : XmlSource(name);
}

// A copy of the pixels, kept as they were loaded, for a record whose colours the
// hue, saturation and lightness adjustment changes.
void KeepSourcePixels(ImageData& image) {
    // Only records with the HSL adjustment keep a copy, of width * height * 4 bytes. If the
    // allocation fails, no copy is kept and ownsSourcePixels stays as it was.
    if (!image.useHsl || image.pixels == nullptr) return;
    const size_t bytes = static_cast<size_t>(image.width) * static_cast<size_t>(image.height) * 4;
    image.sourcePixels = static_cast<uint8_t*>(malloc(bytes));
    if (image.sourcePixels == nullptr) return;
    memcpy(image.sourcePixels, image.pixels, bytes);
    image.ownsSourcePixels = true;
}

// `record` takes the pictures of `read` (buffers, frames, copies and what they are
// charged), its own being freed; `read` is left empty for deleting.
void TakePictures(ImageData& record, ImageData& read) {
    // The record's own pictures go first; the frames of `read` are then appended to the record's
    // frame list.
    FreeImageData(&record, false);
    record.bitmap = std::move(read.bitmap);
    record.pixels = std::exchange(read.pixels, nullptr);
    record.sourcePixels = std::exchange(read.sourcePixels, nullptr);
    record.ownsPixels = std::exchange(read.ownsPixels, false);
    record.ownsSourcePixels = std::exchange(read.ownsSourcePixels, false);
    record.width = read.width;
    record.height = read.height;
    record.hasAlpha = read.hasAlpha;
    record.d2dBitmap = std::move(read.d2dBitmap);
    record.animated = std::exchange(read.animated, false);
    for (int i = 0; i < read.frames.GetSize(); ++i)
        record.frames.Add(read.frames[i]);
    read.frames.Empty();
    record.frameIndex = read.frameIndex;
    record.frameDelay = read.frameDelay;
    record.charge = std::move(read.charge);
}

// `record` becomes `made`, in place: whoever holds the record (the controls that drew
// it) sees the new picture instead of freed memory.
void ReplaceImage(ImageData& record, ImageData& made) {
    // Besides the pictures, every descriptive field of `made` is copied, so the record matches the
    // new load.
    TakePictures(record, made);
    record.useHsl = made.useHsl;
    record.name = made.name;
    record.resourceType = made.resourceType;
    record.maskColor = made.maskColor;
    record.noDpiVariant = made.noDpiVariant;
    record.cornerRadius = made.cornerRadius;
    record.reloadable = made.reloadable;
    record.reload = made.reload;
    record.releasable = made.releasable;
}

// What a reload changes of a cached record: its pictures, from a still record read again.
void TakeReloadedPixels(ImageData& record, ImageData& read) {
    // Name, type, mask and flags stay as registered, and the HSL copy is taken again from the new
    // pixels.
    TakePictures(record, read);
    KeepSourcePixels(record);
}

// An absolute path of an existing file that is not a folder.
bool IsExistingFilePath(const wchar_t* name) {
    // Only "X:\" or "X:/" drive paths and "\\" UNC paths count; any other name is refused without
    // touching the file system.
    const bool drive = iswalpha(name[0]) && name[1] == L':' && (name[2] == L'\\' || name[2] == L'/');
    const bool unc = name[0] == L'\\' && name[1] == L'\\';
    if (!drive && !unc) return false;
    const DWORD attributes = ::GetFileAttributesW(name);
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

bool EndsWithWebP(const CWeftString& name) {
    // The extension from the last dot is compared without case, so "a.WEBP" matches and
    // "a.webp.png" doesn't.
    const int dot = name.ReverseFind(L'.');
    return dot >= 0 && name.Mid(dot).CompareNoCase(L".webp") == 0;
}

}  // namespace

CWindowManagerUI::CWindowManagerUI() {
    // The first manager fills the shared set, and each manager starts with a copy of the shared
    // colours, which SetDefaultColor keeps in step.
    ResourceSet& shared = Shared();
    if (shared.defaultFont.face.IsEmpty()) FillDefaultSharedSet(shared);
    std::copy(std::begin(shared.colors), std::end(shared.colors), std::begin(m_resources.colors));
    // Windows 11 round corners make SetLayered refuse layered mode.
    m_bSystemRoundCorner = SystemVersion::GetInstance().IsWindows11();
}

CWindowManagerUI::~CWindowManagerUI() {
    // The UIA bridge goes first, then the control tree, the tooltip and this manager's own fonts
    // and images; the paint DC is released last.
    m_uiaBridge.reset();
    DestroyControlState();
    DestroyToolTip();
    RemoveAllFonts(false);
    RemoveAllImages(false);
    if (m_paintDc != nullptr) ::ReleaseDC(m_window, m_paintDc);
}

void CWindowManagerUI::Init(HWND window, const wchar_t* name) {
    CHECK_ON_MAIN_THREAD();
    // Each call clears this manager's own fonts, images, attribute lists, option groups and
    // timers, even for the window it already has.
    m_mNameHash.Resize(CStringPointerMap::kToolkitBuckets);
    RemoveAllFonts(false);
    RemoveAllImages(false);
    RemoveAllDefaultAttributeLists(false);
    RemoveAllWindowCustomAttributes();
    RemoveAllOptionGroups();
    RemoveAllTimers();
    m_name = name != nullptr ? name : L"";
    // For the same window, the DC, the bridge and the live-list entry stay as they are.
    if (window == m_window) return;
    m_uiaBridge.reset();
    if (m_paintDc != nullptr) ::ReleaseDC(m_window, m_paintDc);
    m_window = window;
    // The window DC is kept for the manager's lifetime; text metrics, offscreen creation and
    // layered updates use it.
    m_paintDc = ::GetDC(window);
    AttachToLiveManagers();
}

ResourceSet& CWindowManagerUI::SetFor(bool shared) {
    // True selects the process-wide set, false this manager's own.
    return shared ? Shared() : m_resources;
}

ResourceSet& CWindowManagerUI::SharedSet() {
    return Shared();
}

int CWindowManagerUI::GetFontSize(const FontInfo* font) {
    if (font == nullptr) return 0;
    // The unscaled size wins when set; a record without one reports the size it was made at.
    return font->unscaledSize > 0 ? font->unscaledSize : font->size;
}

int CWindowManagerUI::GetFontWeight(const FontInfo* font) {
    if (font == nullptr) return FW_NORMAL;
    // An explicit weight wins; otherwise bold maps to FW_BOLD and everything else to FW_NORMAL.
    if (font->weight > 0) return font->weight;
    return font->bold ? FW_BOLD : FW_NORMAL;
}

bool CWindowManagerUI::ReadTextMetrics(HFONT font, TEXTMETRICW* metrics) {
    if (m_paintDc == nullptr || font == nullptr) return false;
    // The font is selected into the paint DC only for the read, and the old one is put back.
    const HGDIOBJ old = ::SelectObject(m_paintDc, font);
    const bool read = ::GetTextMetricsW(m_paintDc, metrics) != FALSE;
    ::SelectObject(m_paintDc, old);
    return read;
}

bool CWindowManagerUI::CreateDWriteFormat(const FontInfo& font,
                                          ComPtr<IDWriteTextFormat>* format,
                                          TEXTMETRICW* metrics,
                                          int* sizeInUse) {
    if (font.face.IsEmpty()) return false;
    const int size = GetFontSize(&font);
    if (size <= 0) return false;
    const int used = SizeInUse(size);
    const int weight = ClampWeight(GetFontWeight(&font));
    const ComPtr<IDWriteFactory> factory = GetDWriteFactory();
    if (!factory) return false;
    const ComPtr<IDWriteTextFormat> made =
        MakeTextFormat(factory.Get(), font.face, weight, font.italic, static_cast<float>(used), kLocale);
    if (!made) return false;
    // The metrics follow the line spacing the format was given.
    float spacing = 0;
    float baseline = 0;
    DWRITE_LINE_SPACING_METHOD method;
    made->GetLineSpacing(&method, &spacing, &baseline);
    *metrics = {};
    // Line spacing and baseline are rounded to whole pixels: 16.4 and 12.6 give height 16, ascent
    // 13 and descent 3, with descent never below 0.
    metrics->tmHeight = static_cast<LONG>(spacing + 0.5f);
    metrics->tmAscent = static_cast<LONG>(baseline + 0.5f);
    metrics->tmDescent = std::max<LONG>(0, metrics->tmHeight - metrics->tmAscent);
    metrics->tmWeight = weight;
    metrics->tmItalic = font.italic ? 1 : 0;
    metrics->tmUnderlined = font.underline ? 1 : 0;
    metrics->tmCharSet = DEFAULT_CHARSET;
    *format = made;
    *sizeInUse = used;
    return true;
}

bool CWindowManagerUI::CreateGdiFont(const FontInfo& font,
                                     utility::UniqueGdiObject<HFONT>* gdiFont,
                                     TEXTMETRICW* metrics,
                                     int* sizeInUse) {
    if (font.face.IsEmpty()) return false;
    const int size = GetFontSize(&font);
    if (size <= 0) return false;
    const int used = SizeInUse(size);
    LOGFONTW logFont = StockLogFont(font.face);
    // A negative height asks GDI for a character height, here the size in use.
    logFont.lfHeight = -used;
    logFont.lfUnderline = font.underline ? 1 : 0;
    logFont.lfItalic = font.italic ? 1 : 0;
    logFont.lfWeight = ClampWeight(GetFontWeight(&font));
    utility::UniqueGdiObject<HFONT> made(::CreateFontIndirectW(&logFont));
    if (!made) return false;
    // Metrics that can't be read are left zeroed, so later lookups try to read them again.
    if (metrics != nullptr && !ReadTextMetrics(made.get(), metrics)) *metrics = {};
    *gdiFont = std::move(made);
    if (sizeInUse != nullptr) *sizeInUse = used;
    return true;
}

bool CWindowManagerUI::CreateFontObjects(FontInfo& font,
                                         bool wantGdiFont,
                                         utility::UniqueGdiObject<HFONT>* gdiFont,
                                         ComPtr<IDWriteTextFormat>* format,
                                         TEXTMETRICW* metrics,
                                         int* sizeInUse) {
    gdiFont->reset();
    // DirectWrite is tried first; when it fails, the GDI font takes over and supplies the only
    // metrics.
    if (!CreateDWriteFormat(font, format, metrics, sizeInUse)) return CreateGdiFont(font, gdiFont, metrics, sizeInUse);
    if (!wantGdiFont) return true;
    TEXTMETRICW gdiMetrics = {};
    // With both made, the GDI metrics replace the DirectWrite ones, which stay only when the GDI
    // font fails.
    if (CreateGdiFont(font, gdiFont, &gdiMetrics, nullptr)) *metrics = gdiMetrics;
    return true;
}

FontInfo* CWindowManagerUI::AddFontInfo(int id,
                                        const wchar_t* face,
                                        int size,
                                        int weight,
                                        bool underline,
                                        bool italic,
                                        bool shared) {
    CHECK_ON_MAIN_THREAD();
    // An empty face or a non-positive size gives null; the id itself is not checked.
    if (face == nullptr || *face == L'\0' || size <= 0) return nullptr;
    weight = ClampWeight(weight);
    // m_forceShared sends every addition to the shared set.
    ResourceSet& set = SetFor(shared || m_forceShared);
    const CWeftString key = IdKey(id);
    std::unique_ptr<FontInfo> font(new (std::nothrow) FontInfo);
    if (!font) return nullptr;
    font->face = face;
    font->unscaledSize = size;
    font->weight = weight;
    font->bold = weight >= FW_BOLD;
    font->underline = underline;
    font->italic = italic;
    // No GDI font is asked for here; CreateFontHandle makes one on first need, unless DirectWrite
    // failed and one was made as the fallback.
    if (!CreateFontObjects(*font, false, &font->handle, &font->textFormat, &font->metrics, &font->size)) {
        return nullptr;
    }
    // The older record under the id is destroyed with its GDI font and text format. Its
    // users (controls, text in progress) hold it by pointer: it is remade in place, so
    // that they find the new font instead of freed memory.
    if (auto* existing = static_cast<FontInfo*>(set.fonts.Find(key))) {
        *existing = std::move(*font);
        return existing;
    }
    // On a failed insert, the unique_ptr deletes the new record.
    if (!set.fonts.Insert(key, font.get())) return nullptr;
    return font.release();
}

FontInfo* CWindowManagerUI::AddFontEx(int id,
                                      const wchar_t* face,
                                      int size,
                                      bool bold,
                                      bool underline,
                                      bool italic,
                                      bool shared) {
    return AddFontInfo(id, face, size, bold ? FW_BOLD : FW_NORMAL, underline, italic, shared);
}

HFONT CWindowManagerUI::AddFont(int id,
                                const wchar_t* face,
                                int size,
                                bool bold,
                                bool underline,
                                bool italic,
                                bool shared) {
    // The handle comes from the record and is made on first call.
    return CreateFontHandle(AddFontEx(id, face, size, bold, underline, italic, shared));
}

HFONT CWindowManagerUI::AddFontByWeight(int id,
                                        const wchar_t* face,
                                        int size,
                                        int weight,
                                        bool underline,
                                        bool italic,
                                        bool shared) {
    return CreateFontHandle(AddFontInfo(id, face, size, weight, underline, italic, shared));
}

FontInfo* CWindowManagerUI::MakeDescriptiveFont(int id) {
    // Short form: 116101 gives range 1, size 16, hundreds digit 1 for bold, tens 0 for no
    // underline and units 1 for italic. Long form: 21670011 gives range 2, size 16, weight 700,
    // underline and italic.
    const bool longForm = id >= kLongDescriptiveIds;
    const int range = longForm ? id / kLongDescriptiveIds : id / kDescriptiveIds;
    const int size = longForm ? (id / 100000) % 100 : (id / 1000) % 100;
    const int weight = longForm ? (id / 100) % 1000 : ((id / 100) % 10 == 1 ? FW_BOLD : FW_NORMAL);
    if (size <= 0) return nullptr;
    const auto found = FontRangeFaces().find(range);
    // A range with no registered face falls back to kRangeOneFace.
    const wchar_t* face = found != FontRangeFaces().end() ? found->second : kRangeOneFace;
    // The made font goes into the shared set under the same id, so later lookups find it directly.
    return AddFontInfo(id, face, size, weight, (id / 10) % 10 == 1, id % 10 == 1, true);
}

FontInfo* CWindowManagerUI::GetFontInfo(int id) {
    // -1 always means the default font.
    if (id == -1) return GetDefaultFontInfo();
    FontInfo* font = FindIn(m_resources, id);
    if (font == nullptr) font = FindIn(Shared(), id);
    // Only ids of 100000 and up are made on demand; any other unknown id gives the default font.
    if (font == nullptr && id >= kDescriptiveIds) font = MakeDescriptiveFont(id);
    if (font == nullptr) return GetDefaultFontInfo();
    // Metrics missing after creation are read lazily from the GDI font, when the record has one.
    if (font->metrics.tmHeight == 0 && font->handle) ReadTextMetrics(font->handle.get(), &font->metrics);
    return font;
}

HFONT CWindowManagerUI::GetFontById(int id) {
    // A negative id finds nothing here and, being below the descriptive range, gives the default
    // font.
    if (FontInfo* font = FindFontInfo(id)) return CreateFontHandle(font);
    if (id < kDescriptiveIds) return CreateFontHandle(GetDefaultFontInfo());
    FontInfo* made = MakeDescriptiveFont(id);
    return CreateFontHandle(made != nullptr ? made : GetDefaultFontInfo());
}

HFONT CWindowManagerUI::GetFontHandle(int id) {
    return CreateFontHandle(GetFontInfo(id));
}

FontInfo* CWindowManagerUI::FindFontInfo(int id) {
    if (id < 0) return nullptr;
    FontInfo* font = FindIn(m_resources, id);
    return font != nullptr ? font : FindIn(Shared(), id);
}

FontInfo* CWindowManagerUI::GetFontInfoByHandle(HFONT handle) {
    if (handle == nullptr) return GetDefaultFontInfo();
    FontInfo* found = nullptr;
    // The test records the match through `found`; the assignment yields the non-null record, so
    // the test is true exactly on a match.
    const auto holds = [&](FontInfo* font) { return font->handle.get() == handle && (found = font) != nullptr; };
    // The own set is searched first, then the shared one; no match gives the default font.
    if (FindRecord(m_resources.fonts, holds) == nullptr && FindRecord(Shared().fonts, holds) == nullptr) {
        return GetDefaultFontInfo();
    }
    if (found->metrics.tmHeight == 0) ReadTextMetrics(found->handle.get(), &found->metrics);
    return found;
}

FontInfo* CWindowManagerUI::FindFontInfoByFace(const wchar_t* face, int size, bool bold, bool underline, bool italic) {
    return FindFontInfoMatching(face, size, false, bold, underline, italic);
}

FontInfo* CWindowManagerUI::FindFontInfoMatching(const wchar_t* face,
                                                 int size,
                                                 bool sizeInUse,
                                                 bool bold,
                                                 bool underline,
                                                 bool italic) {
    if (face == nullptr) return nullptr;
    FontInfo* found = nullptr;
    const auto matches =
        FontMatcher(face, size, sizeInUse ? FontSizeKind::kInUse : FontSizeKind::kAsked, bold, underline, italic);
    const auto keep = [&](FontInfo* font) { return matches(font) && (found = font) != nullptr; };
    // The shared set is searched only when the own set has no match; null if neither has one.
    if (FindRecord(m_resources.fonts, keep) == nullptr) FindRecord(Shared().fonts, keep);
    return found;
}

HFONT CWindowManagerUI::GetFontByFace(const wchar_t* face, int size, bool bold, bool underline, bool italic) {
    return CreateFontHandle(FindFontInfoByFace(face, size, bold, underline, italic));
}

HFONT CWindowManagerUI::GetFontByFaceScaled(const wchar_t* face,
                                            int sizeInUse,
                                            bool bold,
                                            bool underline,
                                            bool italic) {
    return CreateFontHandle(FindFontInfoMatching(face, sizeInUse, true, bold, underline, italic));
}

int CWindowManagerUI::GetFontIndex(const wchar_t* face,
                                   int sizeInUse,
                                   bool bold,
                                   bool underline,
                                   bool italic,
                                   bool shared) {
    if (face == nullptr) return -1;
    const wchar_t* key =
        FindRecord(SetFor(shared).fonts, FontMatcher(face, sizeInUse, FontSizeKind::kInUse, bold, underline, italic));
    // The key is the id in decimal, so _wtoi gives the id back.
    return key != nullptr ? _wtoi(key) : -1;
}

int CWindowManagerUI::GetFontIndexByHandle(HFONT handle, bool shared) {
    if (handle == nullptr) return -1;
    const wchar_t* key = FindRecord(SetFor(shared).fonts, [&](FontInfo* font) { return font->handle.get() == handle; });
    return key != nullptr ? _wtoi(key) : -1;
}

int CWindowManagerUI::GetCustomFontCount(bool shared) {
    return SetFor(shared).fonts.GetSize();
}

bool CWindowManagerUI::RemoveFont(int id, bool shared) {
    ResourceSet& set = SetFor(shared);
    const CWeftString key = IdKey(id);
    auto* font = static_cast<FontInfo*>(set.fonts.Find(key));
    if (font == nullptr) return false;
    delete font;
    // The record is deleted before its table entry is removed.
    return set.fonts.Remove(key);
}

bool CWindowManagerUI::RemoveFontByHandle(HFONT handle, bool shared) {
    if (handle == nullptr) return false;
    ResourceSet& set = SetFor(shared);
    FontInfo* found = nullptr;
    const wchar_t* key = FindRecord(
        set.fonts, [&](FontInfo* font) { return font->handle.get() == handle && (found = font) != nullptr; });
    if (key == nullptr) return false;
    // The key belongs to the table, so it is copied before the entry is removed.
    const CWeftString kept(key);
    delete found;
    return set.fonts.Remove(kept);
}

void CWindowManagerUI::RemoveAllFonts(bool shared) {
    DestroyAllFonts(SetFor(shared).fonts);
}

FontInfo* CWindowManagerUI::GetDefaultFontInfo() {
    // A manager default with no face defers to the shared default.
    FontInfo* font = m_resources.defaultFont.face.IsEmpty() ? &Shared().defaultFont : &m_resources.defaultFont;
    if (font->metrics.tmHeight == 0) {
        if (const HFONT handle = CreateFontHandle(font)) ReadTextMetrics(handle, &font->metrics);
    }
    return font;
}

void CWindowManagerUI::SetDefaultFont(const wchar_t* face,
                                      int size,
                                      bool bold,
                                      bool underline,
                                      bool italic,
                                      bool shared) {
    CHECK_ON_MAIN_THREAD();
    if (face == nullptr) return;
    FontInfo& target = shared ? Shared().defaultFont : m_resources.defaultFont;
    // The size is scaled for the current DPI; the unscaled size is kept too, for rebuilds.
    const int used = SizeInUse(size);
    LOGFONTW logFont = StockLogFont(face);
    logFont.lfHeight = -used;
    if (bold) logFont.lfWeight = FW_BOLD;
    if (underline) logFont.lfUnderline = 1;
    if (italic) logFont.lfItalic = 1;
    utility::UniqueGdiObject<HFONT> handle(::CreateFontIndirectW(&logFont));
    if (!handle) return;
    const int weight = bold ? FW_BOLD : FW_NORMAL;
    ComPtr<IDWriteTextFormat> format;
    // Without a DirectWrite factory the record keeps no text format; with one, a failed format
    // leaves the old default untouched.
    if (const ComPtr<IDWriteFactory> factory = GetDWriteFactory()) {
        format = MakeTextFormat(factory.Get(), face, weight, italic, static_cast<float>(used), kLocale);
        if (!format) return;
    }
    target.handle = std::move(handle);
    target.textFormat = format;
    target.face = face;
    target.unscaledSize = size;
    target.size = used;
    target.weight = weight;
    target.bold = bold;
    target.underline = underline;
    target.italic = italic;
    target.metrics = {};
    ReadTextMetrics(target.handle.get(), &target.metrics);
}

void CWindowManagerUI::InitDefaultFonts() {
    CHECK_ON_MAIN_THREAD();
    const wchar_t* face = GetDefaultFontFace();
    // The shared default font is size 12 in the range 1 face.
    SetDefaultFont(face, 12, false, false, false, true);
    static constexpr int kSizes[] = {12, 14, 16, 18, 20, 24, 28, 32, 36, 40, 48, 56, 64, 10, 8};
    static constexpr int kPlainIds[] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, -1, -2};
    // Bold ids run 100 above the plain ones, underlined ids 200 above.
    for (int style = 0; style < 3; ++style) {
        for (size_t i = 0; i < std::size(kSizes); ++i) {
            // Each size index gets three shared records: index 5 is size 24, with ids 5, 105
            // (bold) and 205 (underlined).
            AddFontEx(kPlainIds[i] + 100 * style, face, kSizes[i], style == 1, style == 2, false, true);
        }
    }
    static constexpr int kDescriptiveSizes[] = {8,  10, 11, 12, 14, 16, 18, 20, 22, 24,
                                                26, 28, 32, 36, 40, 48, 56, 64, 72};
    for (const auto& [range, rangeFace] : FontRangeFaces()) {
        for (const int size : kDescriptiveSizes) {
            for (int style = 0; style < 8; ++style) {
                const bool bold = (style & 4) != 0;
                const bool underline = (style & 2) != 0;
                const bool italic = (style & 1) != 0;
                // All eight style mixes of each size for every registered range, with ids
                // MakeDescriptiveFont reads back: range 1, size 16, bold and italic give 116101.
                // Ids already present are left alone.
                const int id =
                    range * kDescriptiveIds + size * 1000 + (bold ? 100 : 0) + (underline ? 10 : 0) + (italic ? 1 : 0);
                if (FindFontInfo(id) == nullptr) AddFontEx(id, rangeFace, size, bold, underline, italic, true);
            }
        }
    }
}

const wchar_t* CWindowManagerUI::GetDefaultFontFace() {
    return GetFontRangeFace(1);
}

const wchar_t* CWindowManagerUI::GetFontRangeFace(int range) {
    return FontRangeFace(range);
}

bool CWindowManagerUI::AddFontRange(int range, const wchar_t* face, const void* bytes, size_t count) {
    // Each range takes a face only once; a second call for the range returns false and loads no
    // font bytes.
    if (face == nullptr || !FontRangeFaces().emplace(range, face).second) return false;
    AddMemoryFont(face, bytes, count);
    return true;
}

HFONT CWindowManagerUI::CreateFontHandle(FontInfo* font) {
    if (font == nullptr) return nullptr;
    // An existing GDI font is reused; otherwise one is made, and the record's size and metrics are
    // updated from it.
    if (font->handle) return font->handle.get();
    utility::UniqueGdiObject<HFONT> handle;
    TEXTMETRICW metrics = {};
    int used = 0;
    if (!CreateGdiFont(*font, &handle, &metrics, &used)) return nullptr;
    font->handle = std::move(handle);
    if (used > 0) font->size = used;
    if (metrics.tmHeight != 0) font->metrics = metrics;
    return font->handle.get();
}

void CWindowManagerUI::RebuildFont(FontInfo& font) {
    // The current size and weight are pinned as the asked values, so rebuilding at a new scale
    // starts from what was asked.
    font.unscaledSize = GetFontSize(&font);
    font.weight = GetFontWeight(&font);
    utility::UniqueGdiObject<HFONT> handle;
    ComPtr<IDWriteTextFormat> format;
    TEXTMETRICW metrics = {};
    int used = 0;
    // A GDI font is rebuilt only for records that had one; if creation fails, the old objects
    // stay.
    if (!CreateFontObjects(font, font.handle.valid(), &handle, &format, &metrics, &used)) return;
    font.handle = std::move(handle);
    font.textFormat = format;
    font.size = used;
    font.metrics = metrics;
    font.bold = font.weight >= FW_BOLD;
}

void CWindowManagerUI::RebuildAllFonts() {
    CHECK_ON_MAIN_THREAD();
    RebuildFont(m_resources.defaultFont);
    RebuildFont(Shared().defaultFont);
    for (CStringPointerMap* table : {&m_resources.fonts, &Shared().fonts}) {
        // Every record of both tables is rebuilt in place; the visit returns false to keep going.
        FindRecord(*table, [&](FontInfo* font) {
            RebuildFont(*font);
            return false;
        });
    }
}

CWeftString CWindowManagerUI::MakeImageKey(const wchar_t* name, int cornerRadius) {
    // A non-zero radius is appended: "a.png" with radius 4 becomes "a.png_redius4"; radius 0 keeps
    // the bare name.
    CWeftString key(name);
    if (cornerRadius != 0) {
        CWeftString radius;
        radius.SmallFormat(L"_redius%d", cornerRadius);
        key += radius;
    }
    return key;
}

ImageData* CWindowManagerUI::RegisterImage(const wchar_t* name,
                                           const wchar_t* type,
                                           uint32_t mask,
                                           bool useHsl,
                                           bool shared,
                                           bool noDpiVariant,
                                           int cornerRadius) {
    CHECK_ON_MAIN_THREAD();
    if (name == nullptr || *name == L'\0') return nullptr;
    ResourceSet& set = SetFor(shared || m_forceShared);
    const CWeftString key = MakeImageKey(name, cornerRadius);
    // Only file images, those with no type, are decoded with the corner radius.
    ImageData* image = CImageDecoder::LoadImageData(ImageSource(name, type), type, mask, noDpiVariant,
                                                    type == nullptr ? cornerRadius : 0);
    if (image == nullptr) return nullptr;
    image->useHsl = useHsl;
    image->name = name;
    if (type != nullptr) image->resourceType = type;
    image->maskColor = mask;
    image->noDpiVariant = noDpiVariant;
    image->cornerRadius = cornerRadius;
    // Only a plain, still file image at an absolute path of an existing file, and not WebP, is
    // marked reloadable and releasable.
    const bool readAgain = type == nullptr && !useHsl && cornerRadius == 0 && !image->animated &&
                           IsExistingFilePath(name) && !EndsWithWebP(image->name);
    image->reloadable = readAgain;
    image->releasable = readAgain;
    KeepSourcePixels(*image);
    // The older record under the key is destroyed with its pictures. The controls that
    // drew it hold it by pointer: it is remade in place, so that they draw the new
    // picture instead of freed memory.
    if (auto* existing = static_cast<ImageData*>(set.images.Find(key))) {
        ReplaceImage(*existing, *image);
        // The new record's pictures now belong to the existing one, so only its emptied shell is
        // freed.
        FreeImageData(image, true);
        return existing;
    }
    if (!set.images.Insert(key, image)) {
        FreeImageData(image, true);
        return nullptr;
    }
    return image;
}

ImageData* CWindowManagerUI::AddImage(const wchar_t* name,
                                      const wchar_t* type,
                                      uint32_t mask,
                                      bool useHsl,
                                      bool noDpiVariant,
                                      int cornerRadius) {
    if (name == nullptr || *name == L'\0') return nullptr;
    const CWeftString key = MakeImageKey(name, cornerRadius);
    // A record in the own or the shared set is returned without loading.
    if (ImageData* cached = GetImage(key)) return cached;
    if (RegisterImage(name, type, mask, useHsl, false, noDpiVariant, cornerRadius) == nullptr) return nullptr;
    // The record is fetched from the set RegisterImage used, which is the shared one when
    // m_forceShared is set.
    return static_cast<ImageData*>(SetFor(m_forceShared).images.Find(key));
}

ImageData* CWindowManagerUI::GetImage(const wchar_t* key) {
    if (key == nullptr) return nullptr;
    auto* image = static_cast<ImageData*>(m_resources.images.Find(key));
    return image != nullptr ? image : static_cast<ImageData*>(Shared().images.Find(key));
}

ImageData* CWindowManagerUI::AddSharedImage(const wchar_t* name,
                                            utility::UniqueGdiObject<HBITMAP> bitmap,
                                            int width,
                                            int height,
                                            bool hasAlpha) {
    if (name == nullptr || *name == L'\0' || !bitmap || width <= 0 || height <= 0) return nullptr;
    auto* image = new (std::nothrow) ImageData;
    if (image == nullptr) return nullptr;
    // The record takes the bitmap, and a failed insert frees the record together with it.
    image->bitmap = std::move(bitmap);
    image->width = width;
    image->height = height;
    image->hasAlpha = hasAlpha;
    image->name = name;
    if (!Shared().images.Insert(name, image)) {
        FreeImageData(image, true);
        return nullptr;
    }
    return image;
}

void CWindowManagerUI::ReloadAllImages() {
    CHECK_ON_MAIN_THREAD();
    ReloadImages(Shared().images);
    // Shared images are reloaded once, then each live manager's own images, and each manager's
    // root is repainted.
    for (CWindowManagerUI* manager : GetManagers()) {
        ReloadImages(manager->m_resources.images);
        if (manager->m_pRoot != nullptr) manager->m_pRoot->Invalidate();
    }
}

void CWindowManagerUI::ReloadImages(CStringPointerMap& table) {
    for (int i = 0; i < table.GetSize(); ++i) {
        const wchar_t* key = table.GetAt(i);
        if (key == nullptr) continue;
        auto* image = static_cast<ImageData*>(table.Find(key, false));
        // Frames are read only with their record's first load.
        if (image->animated) continue;
        const wchar_t* type = image->resourceType.IsEmpty() ? nullptr : image->resourceType.GetData();
        // The record's key is used as the name, with its stored type and mask.
        ImageData* read = CImageDecoder::LoadImageData(ImageSource(key, type), type, image->maskColor, false, 0);
        if (read == nullptr) continue;
        // A record that was still and now reads as animated keeps its old pictures.
        if (read->animated) {
            FreeImageData(read, true);
            continue;
        }
        TakeReloadedPixels(*image, *read);
        FreeImageData(read, true);
    }
}

void CWindowManagerUI::RemoveImage(const wchar_t* key, bool shared) {
    ResourceSet& set = SetFor(shared);
    auto* image = static_cast<ImageData*>(set.images.Find(key));
    if (image == nullptr) return;
    // The pictures are freed before the entry is removed.
    FreeImageData(image, true);
    set.images.Remove(key);
}

void CWindowManagerUI::ReleaseImageBitmaps(bool shared) {
    // The manager's own images always lose their device bitmaps; the shared ones only when asked.
    ForEachImage(m_resources.images, &ReleaseDeviceBitmaps);
    if (shared) ForEachImage(Shared().images, &ReleaseDeviceBitmaps);
}

void CWindowManagerUI::RemoveAllImages(bool shared) {
    FreeAllImages(SetFor(shared).images);
}

void CWindowManagerUI::SetDefaultColor(DefaultColor which, uint32_t color, bool shared) {
    const int index = static_cast<int>(which);
    // A non-shared colour overrides this manager only.
    if (!shared) {
        m_resources.colors[index] = color;
        return;
    }
    uint32_t& sharedColor = Shared().colors[index];
    // This manager's colour follows a shared change only while it still equals the old shared
    // value, so a window override survives: if both were 0xFF000000 they change together, while a
    // separately set own value stays.
    if (m_resources.colors[index] == sharedColor) m_resources.colors[index] = color;
    sharedColor = color;
}

}  // namespace Weft
