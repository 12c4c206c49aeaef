/*
 * Parses a shell shortcut file from its raw bytes rather than through the shell's link object.
 * ParseLinkFile reads the whole file, checks the header's size field and its 16 bytes at offset 4,
 * then walks the optional sections in the order the header flags announce them: the item-id list,
 * the LinkInfo block and the string entries. Each section moves one shared offset forward.
 * LinkBytes wraps the bytes so that every read is bounds-checked and fails rather than
 * overrunning. Only the item-id list goes through the shell, to get the target's display name.
 */
#include "discovery/shortcuts/shell_link.h"

#include <windows.h>

#include <objbase.h>
#include <shlobj.h>
#include <shobjidl.h>

#include <array>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <utility>

#include "foundation/files/whole_file.h"
#include "foundation/strings/strings.h"
#include "foundation/win/win_handle.h"

namespace {

// Both the value the header's size field must hold and the offset where the first optional section
// starts.
constexpr uint32_t kHeaderSize = 76;
// No shortcut comes near this; a bigger file is not read into memory.
constexpr uint64_t kMaxLinkFileBytes = 4u << 20;
// The header must match these 16 bytes at offset 4 byte for byte; they are compared with memcmp,
// not interpreted.
constexpr std::array<uint8_t, 16> kLinkClsid = {0x01, 0x14, 0x02, 0x00, 0x00, 0x00, 0x00, 0x00,
                                                0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46};

// Bits of the 32-bit flags word at header offset 20. ParseLinkFile reads the present sections in
// this bit order. kIsUnicode picks UTF-16 or ANSI for the string entries.
enum LinkFlags : uint32_t {
    kHasLinkTargetIdList = 0x01,
    kHasLinkInfo = 0x02,
    kHasName = 0x04,
    kHasRelativePath = 0x08,
    kHasWorkingDir = 0x10,
    kHasArguments = 0x20,
    kHasIconLocation = 0x40,
    kIsUnicode = 0x80,
};

// The file's bytes with reads that fail instead of running past the end.
class LinkBytes {
public:
    explicit LinkBytes(std::string bytes) : bytes_(std::move(bytes)) {}

    uint64_t size() const { return bytes_.size(); }

    bool u16(uint64_t pos, uint32_t& value) const { return little(pos, 2, value); }
    bool u32(uint64_t pos, uint32_t& value) const { return little(pos, 4, value); }
    // Pointer to count bytes at pos, or nullptr when any of them lies past the end. Comparing
    // count with size - pos instead of pos + count with size keeps huge values from wrapping: with
    // 100 bytes, at(98, 4) fails because 4 > 2.
    const uint8_t* at(uint64_t pos, uint64_t count) const {
        return pos <= bytes_.size() && count <= bytes_.size() - pos
                   ? reinterpret_cast<const uint8_t*>(bytes_.data()) + pos
                   : nullptr;
    }

    // Text from start up to its first NUL or the end bound; empty when the start is out of bounds.
    std::wstring ansiText(uint64_t start, uint64_t end) const {
        if (start >= end || at(start, end - start) == nullptr) return {};
        const char* text = bytes_.data() + start;
        // Without a NUL the whole span up to end is taken.
        const size_t length = std::string_view(text, end - start).find('\0');
        return utility::ansiToWide(std::string(text, length == std::string_view::npos ? end - start : length));
    }
    // Reads 2-byte little-endian units from start until a zero unit or end, ignoring an odd last
    // byte. The bounds check above covers every unit, so u16's result needs no check.
    std::wstring unicodeText(uint64_t start, uint64_t end) const {
        if (start >= end || at(start, end - start) == nullptr) return {};
        std::wstring text;
        for (uint64_t pos = start; pos + 2 <= end; pos += 2) {
            uint32_t unit = 0;
            u16(pos, unit);
            if (unit == 0) break;
            text.push_back(static_cast<wchar_t>(unit));
        }
        return text;
    }

private:
    // Assembles width bytes least significant first, walking from the last byte down, so the bytes
    // 34 12 give 0x1234. On a read past the end, value is left untouched and false is returned.
    bool little(uint64_t pos, uint32_t width, uint32_t& value) const {
        const uint8_t* p = at(pos, width);
        if (p == nullptr) return false;
        value = 0;
        for (uint32_t i = width; i-- > 0;)
            value = (value << 8) | p[i];
        return true;
    }

    std::string bytes_;
};

// A shortcut is the shell's file wherever it lies, read as the shell reads it.
bool readLinkFile(const std::wstring& path, std::string& bytes) {
    // Only the Read status counts as success.
    return utility::ufile::readWholeFile(path, utility::ufile::LinkRule::FollowedEverywhere,
                                         FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, kMaxLinkFileBytes,
                                         bytes) == utility::ufile::WholeFileRead::Read;
}

// The shell reads an item-id list up to its terminator: only a list whose item
// sizes lead to a terminator inside the block is handed over.
bool isTerminatedIdList(const uint8_t* list, uint32_t size) {
    uint32_t pos = 0;
    // Each item starts with its own 16-bit little-endian size, which includes those two bytes. A
    // 20-byte block with items of 10 and 8 bytes reaches pos 18, finds a zero size there and
    // passes.
    while (pos + 2 <= size) {
        const uint32_t itemSize = list[pos] | (list[pos + 1] << 8);
        if (itemSize == 0) return true;
        // Sizes of 1 are rejected outright; a size that jumps past the block ends the loop and
        // fails.
        if (itemSize < 2) return false;
        pos += itemSize;
    }
    return false;
}

// Gives the shell's display name of the list, or empty when the list is unterminated, the copy
// can't be allocated or the shell fails. The bytes are copied into COM task memory held by
// UniqueCoTaskMem before the shell sees them.
std::wstring idListDisplayName(const uint8_t* list, uint32_t size) {
    if (!isTerminatedIdList(list, size)) return {};
    const utility::UniqueCoTaskMem<void> block(::CoTaskMemAlloc(size));
    if (!block) return {};
    std::memcpy(block.get(), list, size);
    utility::UniqueCoTaskMem<wchar_t> name;
    if (SUCCEEDED(
            ::SHGetNameFromIDList(static_cast<PCIDLIST_ABSOLUTE>(block.get()), SIGDN_NORMALDISPLAY, name.receive())) &&
        name) {
        return name.get();
    }
    return {};
}

// The target path from the LinkInfo at p..end: the first candidate that gives text.
std::wstring linkInfoTarget(const LinkBytes& file, uint64_t p, uint64_t end, const std::array<uint32_t, 5>& offsets) {
    const uint32_t localBase = offsets[0], network = offsets[1], suffix = offsets[2], localBaseUnicode = offsets[3],
                   suffixUnicode = offsets[4];
    // An offset of zero means the field is absent. An offset at or past the block's end gives
    // nothing, and any text is cut at the block's end.
    auto candidate = [&](uint32_t offset, bool unicode) -> std::wstring {
        if (offset == 0 || p + offset >= end) return {};
        return unicode ? file.unicodeText(p + offset, end) : file.ansiText(p + offset, end);
    };
    // UTF-16 comes before ANSI, and the local base path before the common suffix. The first
    // non-empty text wins, so the suffix is returned alone only when neither local base gives
    // text.
    for (const auto& [offset, unicode] : {std::pair{localBaseUnicode, true}, std::pair{localBase, false},
                                          std::pair{suffixUnicode, true}, std::pair{suffix, false}}) {
        std::wstring text = candidate(offset, unicode);
        if (!text.empty()) return text;
    }
    if (network == 0) return {};
    const uint64_t c = p + network;
    uint32_t linkSize = 0, flags = 0, netNameOffset = 0, deviceNameOffset = 0;
    // The network block holds its own size first and must fit inside the LinkInfo block, so its
    // strings are bounded by netEnd rather than end.
    if (c + 4 >= end || !file.u32(c, linkSize) || linkSize == 0 || c + linkSize > end) return {};
    if (!file.u32(c + 4, flags) || !file.u32(c + 8, netNameOffset) || !file.u32(c + 12, deviceNameOffset)) return {};
    const uint64_t netEnd = c + linkSize;
    // Only a block whose ANSI name offset exceeds 20 has the UTF-16 name offset at c + 20. Both
    // offsets are relative to c, and a UTF-16 name with text wins.
    if (netNameOffset > 20) {
        uint32_t netNameUnicode = 0;
        if (!file.u32(c + 20, netNameUnicode)) return {};
        if (netNameUnicode != 0) {
            std::wstring text = file.unicodeText(c + netNameUnicode, netEnd);
            if (!text.empty()) return text;
        }
    }
    return netNameOffset != 0 ? file.ansiText(c + netNameOffset, netEnd) : std::wstring();
}

// One StringData entry; false when it yields nothing. pos moves as the format says.
bool readStringEntry(const LinkBytes& file, uint64_t& pos, bool unicode, std::wstring& text) {
    // The 16-bit count is in characters, not bytes. For a count of 5, unicode covers 10 bytes and
    // moves pos 12 in all; ANSI covers 5 bytes and moves pos 7.
    uint32_t count = 0;
    if (!file.u16(pos, count)) return false;
    pos += 2;
    // A zero count is a present but empty string: it returns true with text cleared, so the caller
    // stores the empty string.
    if (count == 0) {
        text.clear();
        return true;
    }
    const uint64_t bytes = unicode ? 2ull * count : count;
    // When the text would run past the file, pos has moved over the count only.
    if (file.at(pos, bytes) == nullptr) return false;
    std::wstring read;
    if (unicode) {
        read.resize(count);
        // Copies UTF-16 units straight into wchar_t, which is two bytes on Windows; a single
        // trailing NUL is dropped.
        std::memcpy(read.data(), file.at(pos, bytes), bytes);
        if (read.back() == L'\0') read.pop_back();
    } else {
        read = utility::ansiToWide(std::string(reinterpret_cast<const char*>(file.at(pos, bytes)), count));
        // Text that converts to nothing is skipped but reported as false, so the caller keeps its
        // field unchanged.
        if (read.empty()) {
            pos += bytes;
            return false;
        }
    }
    pos += bytes;
    text = std::move(read);
    return true;
}

}  // namespace

bool ParseLinkFile(const std::wstring& path, GameInfo& out) {
    // The reset comes first so no field of an earlier parse survives.
    out = GameInfo();
    std::string bytes;
    // Rejecting files shorter than the header makes the unchecked header reads below stay in
    // bounds.
    if (!readLinkFile(path, bytes) || bytes.size() < kHeaderSize) return false;
    const LinkBytes file(std::move(bytes));
    uint32_t headerSize = 0, linkFlags = 0, showCommand = 0;
    file.u32(0, headerSize);
    if (headerSize != kHeaderSize || std::memcmp(file.at(4, 16), kLinkClsid.data(), kLinkClsid.size()) != 0)
        return false;
    file.u32(20, linkFlags);
    file.u32(60, showCommand);
    // A show command of zero is stored as 1; any other value is kept as it is.
    out.showCmd = showCommand == 0 ? 1 : static_cast<int32_t>(showCommand);
    uint64_t pos = kHeaderSize;

    if (linkFlags & kHasLinkTargetIdList) {
        uint32_t listSize = 0;
        // The list's 16-bit size excludes its own two bytes, and the whole list must lie inside
        // the file. pos advances 2 + listSize, e.g. from 76 to 98 for a 20-byte list.
        if (!file.u16(pos, listSize) || file.at(pos + 2, listSize) == nullptr) return false;
        pos += 2;
        if (listSize != 0) {
            out.targetDisplayName = idListDisplayName(file.at(pos, listSize), listSize);
            pos += listSize;
        }
    }

    if (linkFlags & kHasLinkInfo) {
        const uint64_t p = pos;
        uint32_t infoSize = 0;
        // The size covers the whole block and must be at least 28 bytes, room for the seven fields
        // read next. Afterwards pos jumps to the block's end whatever its offsets point at.
        if (!file.u32(p, infoSize) || infoSize < 28 || p + infoSize > file.size()) return false;
        const uint64_t end = p + infoSize;
        uint32_t infoHeaderSize = 0, infoFlags = 0, volumeIdOffset = 0;
        std::array<uint32_t, 5> offsets{};  // local base, network link, suffix, local base (UTF-16), suffix (UTF-16)
        if (!file.u32(p + 4, infoHeaderSize) || !file.u32(p + 8, infoFlags) || !file.u32(p + 12, volumeIdOffset) ||
            !file.u32(p + 16, offsets[0]) || !file.u32(p + 20, offsets[1]) || !file.u32(p + 24, offsets[2]))
            return false;
        // Headers of 36 bytes or more carry the two UTF-16 offsets at p + 28 and p + 32. Smaller
        // ones leave them zero, which linkInfoTarget treats as absent.
        if (infoHeaderSize >= 36 && (!file.u32(p + 28, offsets[3]) || !file.u32(p + 32, offsets[4]))) return false;
        out.targetPath = linkInfoTarget(file, p, end, offsets);
        pos = end;
    }

    const bool unicode = (linkFlags & kIsUnicode) != 0;
    std::wstring dropped;
    // The string entries follow in this fixed order. Name and relative path are read only to move
    // pos past them.
    const std::pair<uint32_t, std::wstring*> entries[] = {
        {kHasName, &dropped},
        {kHasRelativePath, &dropped},
        {kHasWorkingDir, &out.workingDirectory},
        {kHasArguments, &out.arguments},
        {kHasIconLocation, &out.iconLocation},
    };
    for (const auto& [flag, field] : entries) {
        if (!(linkFlags & flag)) continue;
        std::wstring text;
        // A failed entry leaves its field as it was, and the loop goes on from wherever pos now
        // stands.
        if (readStringEntry(file, pos, unicode, text)) *field = std::move(text);
    }
    // A record with only a display name from the item-id list still returns false.
    return !out.targetPath.empty() || !out.arguments.empty() || !out.workingDirectory.empty();
}
