/*
 * A controller for the search drop-down popup. It looks up the window's named controls through the
 * manager set by SetManager, fills the list with rows built from the item skin, sizes and places
 * the popup under an anchor inside the client area, and routes clicks to the stored callbacks.
 * Each row's name carries its game id, which ParseRowId reads back for clicks and for placing
 * covers. A cover that is already cached is applied at once; otherwise it is downloaded. A
 * generation counter, bumped on each fill and on Hide, together with a weak alive flag, lets only
 * answers for the current rows land. The expected order is ShowRows or ShowEmpty, then Show.
 */
#include "app/pages/search_dropdown.h"

#include <algorithm>
#include <cwchar>
#include <cwctype>

#include "foundation/files/ufile.h"
#include "foundation/log/log.h"
#include "foundation/task/main_thread.h"
#include "library/ui/game_tile_services.h"
#include "toolkit/controls/basic/button.h"
#include "toolkit/controls/basic/label.h"
#include "toolkit/controls/layout/horizontal_layout.h"
#include "toolkit/controls/layout/vertical_layout.h"
#include "toolkit/controls/list/list.h"
#include "toolkit/controls/list/list_element.h"
#include "toolkit/core/graphics/dpi_scaling.h"
#include "toolkit/core/skin/layout_builder.h"
#include "toolkit/core/window_manager/window_manager.h"

namespace {

constexpr wchar_t kItemSkin[] = L"search_dropdown_item.xml";
// These sizes are in unscaled units; PlaceBelow scales them only for the position rectangle.
constexpr int kInset = 20;
constexpr int kHeaderHeight = 36;
constexpr int kMoreHeight = 48;
constexpr int kGap = 10;
constexpr int kRowRound = 10;
constexpr int32_t kFree = 2;
constexpr int32_t kLimitedFree = 3;

void SetShown(Weft::CControlUI* control, bool shown) {
    if (control != nullptr) control->SetVisible(shown);
}

// Walks the parent chain starting at the control itself, so the ancestor counts as inside itself.
bool IsInside(const Weft::CControlUI* control, const Weft::CControlUI* ancestor) {
    for (const Weft::CControlUI* c = control; c != nullptr; c = c->GetParent()) {
        if (c == ancestor) return true;
    }
    return false;
}

}  // namespace

SearchDropdown::SearchDropdown() : SearchDropdown(Weft::ProgramTileServices()) {}

SearchDropdown::SearchDropdown(Weft::GameTileServices& covers) : covers_(covers) {}

SearchDropdown::~SearchDropdown() = default;

// Does nothing until SetManager has given a manager. Controls already found are kept, so later
// calls look up only the missing ones.
void SearchDropdown::EnsureControls() {
    CHECK_ON_MAIN_THREAD();
    if (manager_ == nullptr) return;
    auto find = [this](const wchar_t* name) { return manager_->FindSharedName(name); };
    if (popup_ == nullptr) popup_ = find(L"search_dropdown_popup");
    if (header_ == nullptr) header_ = find(L"search_dropdown_header");
    if (titleIcon_ == nullptr) titleIcon_ = find(L"search_dropdown_title_icon");
    // A control of the wrong class casts to null, so it stays missing and is looked up again on
    // the next call.
    if (list_ == nullptr) list_ = dynamic_cast<Weft::CListUI*>(find(L"search_dropdown_list"));
    if (moreRegion_ == nullptr)
        moreRegion_ = dynamic_cast<Weft::CVerticalLayoutUI*>(find(L"search_dropdown_more_region"));
    if (moreButton_ == nullptr) moreButton_ = dynamic_cast<Weft::CButtonUI*>(find(L"search_dropdown_more_btn"));
    if (emptyRow_ == nullptr) emptyRow_ = dynamic_cast<Weft::CHorizontalLayoutUI*>(find(L"search_dropdown_empty"));
}

void SearchDropdown::SetCallbacks(RowCallback row, std::function<void()> more, std::function<void()> tell) {
    rowCallback_ = std::move(row);
    moreCallback_ = std::move(more);
    tellCallback_ = std::move(tell);
}

void SearchDropdown::ShowRows(const std::wstring& title, const std::vector<SearchDropdownRow>& rows, bool hasMore) {
    CHECK_ON_MAIN_THREAD();
    EnsureControls();
    if (list_ == nullptr) return;
    emptyMode_ = false;
    // The title is only compared here: the header and its icon show only for kTrendingTitle.
    trending_ = title == kTrendingTitle;
    SetShown(titleIcon_, trending_);
    SetShown(header_, trending_);
    // Bumped before the rows are removed, so covers still downloading for the old rows fail
    // ApplyCover's generation check.
    ++generation_;
    list_->RemoveAll();
    for (const SearchDropdownRow& row : rows) {
        auto* element = new Weft::CListContainerElementUI();
        // For example, game 42 gives the name "search_dropdown_row_42", which ParseRowId turns
        // back into 42.
        element->SetName((kRowPrefix + std::to_wstring(row.gameId)).c_str());
        element->SetFixedHeightRaw(kRowHeight);
        element->SetBorderRoundRaw({kRowRound, kRowRound});
        Weft::CLayoutBuilder builder;
        // If the skin yields nothing, the element was never added to the list, so it is deleted
        // here. That row is skipped and the rest are still built.
        Weft::CControlUI* content = builder.Create(kItemSkin, nullptr, nullptr, manager_);
        if (content == nullptr) {
            ULOG(L"SearchDropdown::ShowRows - no row content for game %d", row.gameId);
            delete element;
            continue;
        }
        // Content that is not a container gets no text, cover or badges, but it is still added as
        // the row.
        if (dynamic_cast<Weft::CContainerUI*>(content) != nullptr) {
            auto child = [this, content](const wchar_t* name) { return manager_->FindSubControlByName(content, name); };
            if (auto* label = dynamic_cast<Weft::CLabelUI*>(child(L"item_title"))) label->SetText(row.title.c_str());
            if (auto* label = dynamic_cast<Weft::CLabelUI*>(child(L"item_subtitle")))
                label->SetText(row.subtitle.c_str());
            // An empty cover URL leaves the skin's placeholder image in place.
            if (Weft::CControlUI* cover = child(L"item_cover"); cover != nullptr && !row.cover.empty())
                SetCover(cover, row.gameId, row.cover);
            SetShown(child(L"item_tag_free"), row.freeStatus == kFree);
            SetShown(child(L"item_tag_limited"), row.freeStatus == kLimitedFree);
        }
        element->Add(content);
        list_->Add(element);
    }
    // Stored so that PlaceBelow can reserve the height of the "more" region.
    moreShown_ = hasMore;
    SetShown(moreRegion_, hasMore);
    SetShown(moreButton_, hasMore);
    SetShown(emptyRow_, false);
    list_->SetVisible(true);
}

void SearchDropdown::SetCover(Weft::CControlUI* cover, int32_t gameId, const std::wstring& url) {
    // The URL maps to a cache path; when that file already exists, it is shown at once and no
    // download starts.
    const std::wstring path = covers_.CachedCoverPath(url);
    if (utility::ufile::exists(path)) {
        Weft::AllowCoverPicture(path);
        cover->SetBkImage(path.c_str());
        return;
    }
    // The generation is captured at the start, so a later fill or Hide makes the answer stale.
    std::weak_ptr<bool> alive = alive_;
    const uint64_t generation = generation_;
    // The download is never cancelled: the generation and the alive flag drop stale answers.
    covers_.StartDownload(
        url, [this, alive, gameId, generation](bool ok, const std::wstring& file, const std::string& /*error*/) {
            // A failed download leaves the placeholder. The alive flag is checked again on the
            // main thread, because the controller may be destroyed between the post and the run.
            if (!ok || alive.expired()) return;
            utility::postToMainThread([this, alive, gameId, file, generation] {
                if (!alive.expired()) ApplyCover(gameId, file, generation);
            });
        });
}

void SearchDropdown::ApplyCover(int32_t gameId, const std::wstring& path, uint64_t generation) {
    // The cover is dropped when the rows have changed since the download began, or when the popup
    // is missing or hidden.
    if (generation != generation_ || list_ == nullptr || popup_ == nullptr || !popup_->IsVisible()) return;
    for (int i = 0; i < list_->GetCount(); ++i) {
        Weft::CControlUI* row = list_->GetItemAtIndex(i);
        // The row is matched by the id parsed from its name. Only the first row with that id gets
        // the cover, because the loop returns after it.
        if (dynamic_cast<Weft::CContainerUI*>(row) == nullptr || ParseRowId(row->GetName().GetData()) != gameId) {
            continue;
        }
        if (Weft::CControlUI* cover = manager_->FindSubControlByName(row, L"item_cover")) {
            Weft::AllowCoverPicture(path);
            cover->SetBkImage(path.c_str());
        }
        return;
    }
}

// The generation is not bumped here, but the list is emptied, so a late cover finds no row to land
// on.
void SearchDropdown::ShowEmpty() {
    CHECK_ON_MAIN_THREAD();
    EnsureControls();
    if (list_ == nullptr) return;
    emptyMode_ = true;
    trending_ = false;
    SetShown(titleIcon_, false);
    list_->RemoveAll();
    list_->SetVisible(false);
    SetShown(header_, false);
    moreShown_ = false;
    SetShown(moreRegion_, false);
    SetShown(moreButton_, false);
    SetShown(emptyRow_, true);
}

// Example: trending with 3 rows and "more" shown gives a height of min(20+36+228+48, 454) = 332
// and a list height of 332−20−36−48 = 228. Six plain rows with "more" give 20+456+48 = 524, which
// is capped at 454, leaving a list height of 386, less than the 456 the rows need. Empty mode is
// 200×54 with a list height of 0.
void SearchDropdown::PlaceBelow(const RECT& anchor) {
    CHECK_ON_MAIN_THREAD();
    if (popup_ == nullptr || manager_ == nullptr) return;
    const bool more = moreRegion_ != nullptr && moreShown_;
    const int rows = list_ != nullptr ? list_->GetCount() : 0;
    const int width = emptyMode_ ? kEmptyWidth : kWidth;
    int height = kEmptyHeight;
    int listHeight = 0;
    if (!emptyMode_) {
        height = std::min(kInset + (trending_ ? kHeaderHeight : 0) + rows * kRowHeight + (more ? kMoreHeight : 0),
                          kMaxHeight);
        listHeight = std::max(height - kInset - (trending_ ? kHeaderHeight : 0) - (more ? kMoreHeight : 0), 0);
    }
    if (list_ != nullptr) list_->SetFixedHeightRaw(listHeight);

    const int scaledWidth = Weft::ScaleValue(width);
    const int scaledHeight = Weft::ScaleValue(height);
    const SIZE client = manager_->GetClientSize();
    // Horizontally the popup starts at the anchor's left edge. If it runs past the right edge, it
    // is right-aligned to the client area; if it is wider than the client, it is pinned to the
    // left.
    RECT place = {anchor.left, 0, anchor.left + scaledWidth, 0};
    if (place.right > client.cx) place = {client.cx - scaledWidth, 0, client.cx, 0};
    if (place.left < 0) place = {0, 0, scaledWidth, 0};
    place.top = anchor.bottom + Weft::ScaleValue(kGap);
    place.bottom = place.top + scaledHeight;
    // Vertically the popup sits a gap below the anchor and is pushed up if it overflows the
    // bottom. If it is taller than the client, the top is pinned to 0 and the bottom may pass the
    // client's edge.
    if (place.bottom > client.cy) {
        place.bottom = client.cy;
        place.top = place.bottom - scaledHeight;
    }
    if (place.top < 0) {
        place.top = 0;
        place.bottom = scaledHeight;
    }
    // The fixed sizes take unscaled values, while SetPos takes the scaled rectangle computed
    // above.
    popup_->SetFixedWidthRaw(width);
    popup_->SetFixedHeightRaw(height);
    popup_->SetPos(place, true);
}

// Placed before it is made visible, so it first appears at its new size and position.
void SearchDropdown::Show(const RECT& anchor) {
    CHECK_ON_MAIN_THREAD();
    EnsureControls();
    if (popup_ == nullptr) return;
    PlaceBelow(anchor);
    popup_->SetVisible(true);
    manager_->NeedUpdate();
}

// Bumping the generation drops the covers still on their way; the modes reset so the next fill
// starts clean.
void SearchDropdown::Hide() {
    CHECK_ON_MAIN_THREAD();
    EnsureControls();
    SetShown(popup_, false);
    ++generation_;
    emptyMode_ = false;
    trending_ = false;
    if (list_ != nullptr) list_->RemoveAll();
    moreShown_ = false;
    SetShown(moreRegion_, false);
    SetShown(moreButton_, false);
    SetShown(emptyRow_, false);
    if (manager_ != nullptr) manager_->NeedUpdate();
}

bool SearchDropdown::IsVisible() const {
    return popup_ != nullptr && popup_->IsVisible();
}

bool SearchDropdown::ContainsFocus() const {
    if (manager_ == nullptr || !IsVisible()) return false;
    const Weft::CControlUI* focus = manager_->GetFocus();
    return focus != nullptr && IsInside(focus, popup_);
}

// The rectangle is half-open: a point on the right or bottom edge is outside.
bool SearchDropdown::ContainsPoint(POINT point) const {
    if (!IsVisible()) return false;
    const RECT& rect = popup_->GetPos();
    return point.x >= rect.left && point.x < rect.right && point.y >= rect.top && point.y < rect.bottom;
}

// Unlike ContainsFocus and ContainsPoint, this check ignores whether the popup is visible.
bool SearchDropdown::ContainsControl(Weft::CControlUI* control) const {
    return control != nullptr && popup_ != nullptr && IsInside(control, popup_);
}

// Leading spaces and one sign are skipped, and digits are read up to the first non-digit. For
// example, "search_dropdown_row_ -7x" gives −7. No digits, or a name without the prefix, gives 0.
int32_t SearchDropdown::ParseRowId(const std::wstring& name) {
    const size_t prefix = std::char_traits<wchar_t>::length(kRowPrefix);
    if (name.compare(0, prefix, kRowPrefix) != 0) return 0;
    const wchar_t* rest = name.c_str() + prefix;
    while (std::iswspace(*rest))
        ++rest;
    bool negative = false;
    if (*rest == L'+' || *rest == L'-') negative = *rest++ == L'-';
    // Saturates instead of overflowing on a run of digits too long for the id.
    int64_t value = 0;
    for (; *rest >= L'0' && *rest <= L'9'; ++rest)
        value = std::min<int64_t>(value * 10 + (*rest - L'0'), INT32_MAX + int64_t{1});
    if (negative) value = -value;
    return static_cast<int32_t>(std::clamp<int64_t>(value, INT32_MIN, INT32_MAX));
}

// Only the sender's own name is read, so a row click is recognized only when the sender is the row
// element itself. A handled message returns true even when no callback is set.
bool SearchDropdown::HandleNotify(const Weft::NotifyMessage& msg) {
    if (msg.pSender == nullptr) return false;
    const std::wstring name = msg.pSender->GetName().GetData();
    const bool click = msg.sType == L"click";
    if (click && name == L"search_dropdown_more_btn") {
        if (moreCallback_) moreCallback_();
        return true;
    }
    if (click && name == L"search_dropdown_tell_btn") {
        if (tellCallback_) tellCallback_();
        return true;
    }
    if (!click && msg.sType != L"itemclick") return false;
    const int32_t id = ParseRowId(name);
    // Ids below 1, including the 0 that any non-row name gives, are left to other handlers.
    if (id < 1) return false;
    if (rowCallback_) rowCallback_(id);
    return true;
}
