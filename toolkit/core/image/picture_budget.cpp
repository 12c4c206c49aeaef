#include "toolkit/core/image/picture_budget.h"

#include <wchar.h>

#include <algorithm>
#include <map>
#include <unordered_set>
#include <vector>

#include "foundation/log/log.h"

namespace Weft {

namespace {

struct Budgets {
    std::wstring networkFolder;
    uint64_t networkPixels = 0;
    uint64_t totalBytes = PictureBudget::kNetworkTotalBytes;
    // By path: the pixels purposes allowed the picture.
    std::map<std::wstring, uint64_t> allowed;
    // By path: the budget under which the picture was refused.
    std::map<std::wstring, uint64_t> refused;
    uint64_t heldBytes = 0;
    // Set by a refusal for the total, cleared by the next picture admitted.
    bool totalRefusalLogged = false;
    // The charges of records holding bytes, which may be let go for room.
    std::unordered_set<PictureCharge*> holders;
    // Advances as each paint begins and as it ends: a paint has a time of its own, and so
    // has what happens between two paints. Paints run inside each other count once.
    uint64_t paintClock = 0;
    int paintDepth = 0;
};

// The toolkit runs on one UI thread, as every caller of this does.
Budgets& State() {
    static Budgets* const budgets = new Budgets();
    return *budgets;
}

bool InNetworkFolder(const std::wstring& path) {
    const std::wstring& folder = State().networkFolder;
    return !folder.empty() && path.size() > folder.size() &&
           _wcsnicmp(path.c_str(), folder.c_str(), folder.size()) == 0;
}

bool HasRoom(uint64_t bytes) {
    const Budgets& state = State();
    return bytes <= state.totalBytes - std::min(state.heldBytes, state.totalBytes);
}

// Logs why the image was refused for its size; a picture from the network is not read
// again under the same budget.
void Refuse(const DecodeBudget& budget, uint64_t width, uint64_t height, uint64_t frames, const std::wstring& reason) {
    const auto number = [](uint64_t value) { return static_cast<unsigned long long>(value); };
    if (budget.network) {
        State().refused[budget.path] = budget.pixels;
        ULOG(L"Picture %ls of %llu x %llu pixels in %llu frames refused: %ls", budget.path.c_str(), number(width),
             number(height), number(frames), reason.c_str());
    } else {
        ULOG(L"Image of %llu x %llu pixels in %llu frames refused: %ls", number(width), number(height), number(frames),
             reason.c_str());
    }
}

// Why an image of `frames` frames of `area` pixels each does not fit its budget; empty
// when it does.
std::wstring SizeRefusal(const DecodeBudget& budget, uint64_t area, uint64_t frames) {
    if (area > budget.pixels) {
        return (budget.network ? L"its purpose allows " : L"more than ") + std::to_wstring(budget.pixels) + L" pixels";
    }
    if (frames > PictureBudget::kMaxFrames) {
        return L"more than " + std::to_wstring(PictureBudget::kMaxFrames) + L" frames";
    }
    if (area * frames > PictureBudget::kMaxDecodedPixels) {
        return L"more than " + std::to_wstring(PictureBudget::kMaxDecodedPixels) + L" pixels in all frames";
    }
    return std::wstring();
}

}  // namespace

PictureCharge::PictureCharge(uint64_t bytes) : bytes_(bytes), drawnAt_(State().paintClock) {}

PictureCharge::PictureCharge(PictureCharge&& other) noexcept : bytes_(other.bytes_), drawnAt_(other.drawnAt_) {
    other.bytes_ = 0;
    other.Enlist();
}

PictureCharge& PictureCharge::operator=(PictureCharge&& other) noexcept {
    if (this != &other) {
        reset();
        bytes_ = other.bytes_;
        drawnAt_ = other.drawnAt_;
        other.bytes_ = 0;
        other.Enlist();
        Enlist();
    }
    return *this;
}

void PictureCharge::reset() {
    uint64_t& held = State().heldBytes;
    held -= std::min(held, bytes_);
    bytes_ = 0;
    letGo_ = false;
    Enlist();
}

void PictureCharge::MarkDrawn() {
    if (bytes_ != 0) drawnAt_ = State().paintClock;
}

void PictureCharge::LetGo() {
    reset();
    letGo_ = true;
}

void PictureCharge::Enlist() {
    if (letGoOf_ == nullptr) return;
    if (bytes_ != 0) {
        State().holders.insert(this);
    } else {
        State().holders.erase(this);
    }
}

PicturePaint::PicturePaint() {
    Budgets& state = State();
    if (state.paintDepth++ == 0) ++state.paintClock;
}

PicturePaint::~PicturePaint() {
    Budgets& state = State();
    if (--state.paintDepth == 0) ++state.paintClock;
}

void PictureBudget::SetNetworkFolder(const std::wstring& folder, uint64_t pixels, uint64_t totalBytes) {
    Budgets& state = State();
    state.networkFolder = folder;
    state.networkPixels = pixels;
    state.totalBytes = totalBytes;
    state.allowed.clear();
    state.refused.clear();
}

uint64_t PictureBudget::PixelsFor(int width, int height) {
    return 4 * static_cast<uint64_t>(std::max(width, 0)) * static_cast<uint64_t>(std::max(height, 0));
}

void PictureBudget::Allow(const std::wstring& path, int width, int height) {
    uint64_t& pixels = State().allowed[path];
    pixels = std::max(pixels, PixelsFor(width, height));
}

DecodeBudget PictureBudget::For(const wchar_t* path) {
    if (path == nullptr || !InNetworkFolder(path)) return DecodeBudget{kMaxDecodedPixels, false, std::wstring()};
    const auto allowed = State().allowed.find(path);
    const uint64_t pixels = allowed != State().allowed.end() ? allowed->second : State().networkPixels;
    return DecodeBudget{std::min(pixels, kMaxDecodedPixels), true, path};
}

bool PictureBudget::RefusedBefore(const DecodeBudget& budget) {
    if (!budget.network) return false;
    const auto refused = State().refused.find(budget.path);
    return refused != State().refused.end() && refused->second >= budget.pixels;
}

bool PictureBudget::Admits(const DecodeBudget& budget, uint64_t width, uint64_t height, uint64_t frames) {
    if (width == 0 || height == 0 || frames == 0) return false;
    const uint64_t area = width * height;  // both at most 2^24, as every decoder reads them
    const std::wstring refusal = SizeRefusal(budget, area, frames);
    if (!refusal.empty()) {
        Refuse(budget, width, height, frames, refusal);
        return false;
    }
    if (!budget.network) return true;
    Budgets& state = State();
    const uint64_t bytes = area * frames * 4;
    if (!HasRoom(bytes)) MakeRoom(bytes);
    if (!HasRoom(bytes)) {
        if (!state.totalRefusalLogged) {
            ULOG(L"Picture %ls refused: the pictures from the network already hold %llu of %llu decoded bytes",
                 budget.path.c_str(), static_cast<unsigned long long>(state.heldBytes),
                 static_cast<unsigned long long>(state.totalBytes));
        }
        state.totalRefusalLogged = true;
        return false;
    }
    state.totalRefusalLogged = false;
    return true;
}

void PictureBudget::MakeRoom(uint64_t bytes) {
    Budgets& state = State();
    std::vector<PictureCharge*> undrawn;
    for (PictureCharge* charge : state.holders) {
        if (charge->drawnAt_ < state.paintClock) undrawn.push_back(charge);
    }
    std::sort(undrawn.begin(), undrawn.end(),
              [](const PictureCharge* a, const PictureCharge* b) { return a->drawnAt_ < b->drawnAt_; });
    for (PictureCharge* charge : undrawn) {
        if (HasRoom(bytes)) return;
        charge->letGoOf_(charge->holder_);  // a picture that cannot be read again stays
    }
}

PictureCharge PictureBudget::Charge(const DecodeBudget& budget, uint64_t bytes) {
    if (!budget.network) return PictureCharge();
    State().heldBytes += bytes;
    return PictureCharge(bytes);
}

uint64_t PictureBudget::HeldNetworkBytes() {
    return State().heldBytes;
}

}  // namespace Weft
