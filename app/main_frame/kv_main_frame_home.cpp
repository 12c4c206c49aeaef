/*
 * Connects the home page's controls to HomePageModels. Each named game grid is bound to its model
 * slot. Count listeners keep the my-games button text and the category bar current. Option clicks
 * are routed by control-name prefix to either category selection or the pop advert indicator.
 * InitGameGrids and UnbindGameGrids walk the same kGrids table, so a grid bound by one is unbound
 * by the other. Each listener holds lifetimeGate_ by value and enters it before touching the
 * frame, so a callback that arrives after teardown does nothing.
 */
#include <algorithm>
#include <cerrno>
#include <cwchar>

#include "adverts/ui/main_frame_adverts.h"
#include "app/main_frame/kv_main_frame.h"
#include "app/main_frame/main_frame_dialogs.h"
#include "foundation/log/log.h"
#include "library/ui/game_grid_ui.h"
#include "toolkit/controls/basic/option.h"
#include "toolkit/core/skin/layout_builder.h"

namespace {

using Grid = HomePageModels::Grid;

// Maps the skin name of each grid control to the model slot it is bound to. A name the skin lacks
// is skipped by both the bind and the unbind loop.
constexpr struct {
    const wchar_t* name;
    Grid grid;
} kGrids[] = {
    {L"home_game_grid", Grid::Home},
    {L"my_game_grid", Grid::MyGames},
    {L"recommend_game_grid", Grid::Recommend},
    {L"search_result_grid", Grid::Search},
};

constexpr wchar_t kCategoryPrefix[] = L"category_item_";
constexpr wchar_t kPopIndicatorPrefix[] = L"pop_indicator_";
// Both prefixes are exactly 14 characters long, so StartsWith compares each prefix in full.
constexpr size_t kPrefixLength = 14;
constexpr int kCategoryGap = 24;

// A name shorter than 14 characters fails the length check before any compare, so "pop" returns
// false at once.
bool StartsWith(const Weft::CWeftString& text, const wchar_t* prefix) {
    return static_cast<size_t>(text.GetLength()) >= kPrefixLength &&
           wcsncmp(text.GetData(), prefix, kPrefixLength) == 0;
}

}  // namespace

void KvMainFrame::InitGameGrids() {
    HomePageModels& models = services_->HomeModels();
    for (const auto& entry : kGrids) {
        auto* grid = dynamic_cast<Weft::CGameGridUI*>(m_pm.FindSharedName(entry.name));
        if (grid == nullptr) continue;
        models.BindGrid(entry.grid, grid);
        // The search grid keeps its attached control. Every other grid loses it, and only the
        // recommend grid gets a new footer built from gamegrid_bottom.xml.
        if (entry.grid == Grid::Search) continue;
        grid->RemoveAttachedControl();
        if (entry.grid != Grid::Recommend) continue;
        Weft::CLayoutBuilder builder;
        if (Weft::CControlUI* footer = builder.Create(L"gamegrid_bottom.xml", nullptr, this, &m_pm)) {
            grid->SetAttachedControl(footer);
        } else {
            ULOG(L"KvMainFrame::InitGameGrids - no grid footer");
        }
    }
}

void KvMainFrame::UnbindGameGrids() {
    HomePageModels& models = services_->HomeModels();
    for (const auto& entry : kGrids) {
        if (auto* grid = dynamic_cast<Weft::CGameGridUI*>(m_pm.FindSharedName(entry.name)))
            models.UnbindGrid(entry.grid, grid);
    }
}

void KvMainFrame::InitModelListeners() {
    HomePageModels& models = services_->HomeModels();
    // The button gets its text from SetMyGameCountText just below, without waiting for the first
    // count report.
    models.AddCountListener(Grid::MyGames, kListenerName, [this, gate = lifetimeGate_](int32_t count) {
        if (const CallbackLifetimeGate::Guard inside = gate.TryEnter()) OnMyGameCountChanged(count);
    });
    SetMyGameCountText(models.MyGameCount());
    // The Recommend count value is ignored; any report only triggers a comparison of the category
    // list.
    models.AddCountListener(Grid::Recommend, kListenerName, [this, gate = lifetimeGate_](int32_t) {
        if (const CallbackLifetimeGate::Guard inside = gate.TryEnter()) OnCategoriesChanged();
    });
    InitCategories();
}

void KvMainFrame::OnMyGameCountChanged(int32_t count) {
    SetMyGameCountText(count);
}

void KvMainFrame::SetMyGameCountText(int32_t count) {
    Weft::CControlUI* button = m_pm.FindSharedName(L"btn_my_game");
    if (button == nullptr) return;
    wchar_t text[64] = {};
    // The count is printed as unsigned, so 12 gives 共12款游戏.
    swprintf(text, 64, L"共%u款游戏", static_cast<unsigned>(count));
    button->SetText(text);
}

void KvMainFrame::OnCategoriesChanged() {
    std::vector<korvane::GamePcRecommendCategoryPairVo> latest = services_->HomeModels().GetCategories();
    // The four-iterator std::equal also fails on a length difference. The bar is therefore rebuilt
    // whenever an id or name changes, an entry is added or removed, or the order moves; [1 A, 2 B]
    // against [2 B, 1 A] rebuilds.
    const bool same = std::equal(
        latest.begin(), latest.end(), categories_.begin(), categories_.end(),
        [](const auto& a, const auto& b) { return a.categoryId == b.categoryId && a.categoryName == b.categoryName; });
    if (same) return;
    // categories_ keeps the last applied list for the next comparison. InitCategories itself reads
    // a fresh copy from the model.
    categories_ = std::move(latest);
    InitCategories();
}

void KvMainFrame::InitCategories() {
    auto* bar = dynamic_cast<Weft::CContainerUI*>(m_pm.FindSharedName(L"categories"));
    if (bar == nullptr) return;
    HomePageModels& models = services_->HomeModels();
    const int32_t selected = models.GetSelectedCategory();
    // The bar is emptied first, so an empty category list leaves it with no children.
    bar->RemoveAll();
    const std::vector<korvane::GamePcRecommendCategoryPairVo> categories = models.GetCategories();
    Weft::COptionUI* first = nullptr;
    bool anySelected = false;
    for (size_t i = 0; i < categories.size(); ++i) {
        Weft::CLayoutBuilder builder;
        Weft::CControlUI* built = builder.Create(L"categoryitem.xml", nullptr, this, &m_pm);
        if (auto* option = dynamic_cast<Weft::COptionUI*>(built)) {
            // Each name carries its index, such as category_item_0, so OnOptionSelectChanged can
            // route clicks by prefix. The tag carries the category id.
            option->SetName((kCategoryPrefix + std::to_wstring(i)).c_str());
            option->SetText(categories[i].categoryName.c_str());
            // The id passes through uint32_t so that a negative id keeps its 32 bits in the tag.
            option->SetTag(static_cast<UINT_PTR>(static_cast<uint32_t>(categories[i].categoryId)));
            if (categories[i].categoryId == selected) {
                option->Selected(true, false);
                anySelected = true;
            }
            if (first == nullptr) first = option;
        }
        // A built control that is not a COptionUI is still added, just without a name, text or
        // tag.
        if (built != nullptr) bar->Add(built);
        // Gaps go only between items. Three categories give item, gap, item, gap, item, then the
        // trailing control added after the loop.
        if (i + 1 < categories.size()) {
            auto* gap = new Weft::CControlUI();
            gap->SetFixedWidthRaw(kCategoryGap);
            bar->Add(gap);
        }
    }
    if (categories.empty()) return;
    // When the stored selection matches no category, the first option is shown selected. The
    // model's selection itself is left unchanged.
    if (!anySelected && first != nullptr) first->Selected(true, false);
    // An unsized trailing control, added only when at least one category exists.
    bar->Add(new Weft::CControlUI());
}

void KvMainFrame::OnOptionSelectChanged(Weft::NotifyMessage& msg) {
    if (msg.pSender == nullptr) return;
    const Weft::CWeftString name = msg.pSender->GetName();
    if (StartsWith(name, kCategoryPrefix)) {
        OnCategoryItem(msg);
    } else if (StartsWith(name, kPopIndicatorPrefix)) {
        OnPopAdvertIndicator(msg);
    }
}

void KvMainFrame::OnCategoryItem(Weft::NotifyMessage& msg) {
    const UINT_PTR tag = msg.pSender->GetTag();
    if (tag == 0) return;
    ULOG(L"OnCategoryItem: Category selected, id=%llu", static_cast<unsigned long long>(tag));
    // Reverses InitCategories' casts: id -1 was stored as 0xFFFFFFFF, comes back here as -1 and is
    // rejected below.
    const auto id = static_cast<int32_t>(static_cast<uint32_t>(tag));
    if (id < 0) return;
    services_->HomeModels().SelectCategory(id);
}

void KvMainFrame::OnPopAdvertIndicator(Weft::NotifyMessage& msg) {
    if (msg.pSender == nullptr) {
        ULOG(L"OnPopAdvertIndicator: pSender is null");
        return;
    }
    const Weft::CWeftString data = msg.pSender->GetUserData();
    const wchar_t* text = data.GetData();
    wchar_t* end = nullptr;
    errno = 0;
    // Parses the user data in base 10. Text after the digits is ignored, so "3x" gives 3, while
    // input with no digits or an out-of-range value is rejected.
    const unsigned long index = wcstoul(text, &end, 10);
    if (end == text || errno == ERANGE) {
        ULOG(L"OnPopAdvertIndicator: Failed to parse index from %s", text);
        return;
    }
    ULOG(L"OnPopAdvertIndicator: Indicator clicked for index %zu", static_cast<size_t>(index));
    // The parsed index reaches the pop advert handler only if one exists.
    if (Tarnvex::PopAdvertHandler* pop = adverts_->Pop()) pop->OnIndicatorClicked(index);
}
