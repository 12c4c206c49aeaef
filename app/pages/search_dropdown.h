#pragma once

#include <windows.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "toolkit/core/control/notify.h"

namespace Weft {
class CButtonUI;
class CControlUI;
class CHorizontalLayoutUI;
class CListUI;
class CVerticalLayoutUI;
class CWindowManagerUI;
class GameTileServices;
}  // namespace Weft

// One row of the drop-down.
struct SearchDropdownRow {
    int32_t gameId = 0;
    std::wstring title;
    std::wstring subtitle;
    // Empty keeps the skin's placeholder.
    std::wstring cover;
    // 2 free, 3 free for a limited time; anything else neither badge.
    int32_t freeStatus = 0;
};

// The panel under the main window's search box: trending games, the first matches of a
// search or a "no match" line. A controller over the window's "search_dropdown_popup"
// controls, which it finds by name and never owns; the search box decides when it is
// filled, shown and hidden. UI thread only.
class SearchDropdown {
public:
    using RowCallback = std::function<void(int32_t gameId)>;

    static constexpr wchar_t kTrendingTitle[] = L"大家都在搜";
    static constexpr wchar_t kRowPrefix[] = L"search_dropdown_row_";
    static constexpr int kWidth = 324;
    static constexpr int kEmptyWidth = 200;
    static constexpr int kEmptyHeight = 54;
    static constexpr int kMaxHeight = 454;
    static constexpr int kRowHeight = 76;

    // Covers come from the tiles' downloads by default.
    SearchDropdown();
    explicit SearchDropdown(Weft::GameTileServices& covers);
    ~SearchDropdown();
    SearchDropdown(const SearchDropdown&) = delete;
    SearchDropdown& operator=(const SearchDropdown&) = delete;

    void SetManager(Weft::CWindowManagerUI* manager) { manager_ = manager; }
    // Looks up each control still missing; a control of the wrong class stays missing.
    void EnsureControls();
    void SetCallbacks(RowCallback row, std::function<void()> more, std::function<void()> tell);

    // Fills the list; neither shows nor places the popup.
    void ShowRows(const std::wstring& title, const std::vector<SearchDropdownRow>& rows, bool hasMore);
    // Switches to the "no match" line; neither shows nor places the popup.
    void ShowEmpty();
    // Sizes the popup to its content and puts it under the anchor (client coordinates),
    // inside the client area.
    void PlaceBelow(const RECT& anchor);
    void Show(const RECT& anchor);
    // Hides and empties the popup; covers still on their way are dropped.
    void Hide();

    bool IsVisible() const;
    bool ContainsFocus() const;
    bool ContainsPoint(POINT point) const;
    // Visibility aside.
    bool ContainsControl(Weft::CControlUI* control) const;
    // The game id a row's name carries; 0 for any other name.
    static int32_t ParseRowId(const std::wstring& name);
    // The popup's clicks; false for everything else.
    bool HandleNotify(const Weft::NotifyMessage& msg);

    Weft::CControlUI* GetPopup() const { return popup_; }
    Weft::CListUI* GetList() const { return list_; }

private:
    void SetCover(Weft::CControlUI* cover, int32_t gameId, const std::wstring& url);
    void ApplyCover(int32_t gameId, const std::wstring& path, uint64_t generation);

    Weft::GameTileServices& covers_;
    Weft::CWindowManagerUI* manager_ = nullptr;
    Weft::CControlUI* popup_ = nullptr;
    Weft::CControlUI* header_ = nullptr;
    Weft::CControlUI* titleIcon_ = nullptr;
    Weft::CListUI* list_ = nullptr;
    Weft::CVerticalLayoutUI* moreRegion_ = nullptr;
    Weft::CButtonUI* moreButton_ = nullptr;
    Weft::CHorizontalLayoutUI* emptyRow_ = nullptr;
    bool emptyMode_ = false;
    bool trending_ = false;
    // The "more" region is set to be shown, whether or not the popup shows.
    bool moreShown_ = false;
    uint64_t generation_ = 0;
    RowCallback rowCallback_;
    std::function<void()> moreCallback_;
    std::function<void()> tellCallback_;
    // Cover answers may outlive the controller: they hold this weakly and find it gone.
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};
