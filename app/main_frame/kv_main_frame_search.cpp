// The search box of the title bar: its drop-down while typing, the placeholder that cycles
// through the server's suggestions, and the result page.
#include <string>

#include "app/main_frame/kv_main_frame.h"
#include "app/main_frame/main_frame_dialogs.h"
#include "app/pages/search_dropdown.h"
#include "library/library_services.h"
#include "toolkit/controls/edit/simple_edit.h"
#include "toolkit/core/control/control.h"
#include "toolkit/core/window_manager/window_manager.h"

namespace {

constexpr uint32_t kTypingDelayMs = 250;
constexpr uint32_t kEmptiedDelayMs = 300;
constexpr uint32_t kKillFocusDelayMs = 120;
constexpr uint32_t kCarouselIntervalMs = 5000;
constexpr int64_t kRefocusWindowNs = 800'000'000;
constexpr wchar_t kResultsTitle[] = L"搜索结果";
constexpr wchar_t kFocusedBorder[] = L"#0DFFFFFF";
constexpr wchar_t kUnfocusedBorder[] = L"#00FFFFFF";
constexpr int32_t kFeedbackProblemType = 2;

}  // namespace

// Search state and requests live in the services' MainFrameSearch; the frame keeps only what it
// shows.
MainFrameSearch& KvMainFrame::Search() {
    return services_->Search();
}

std::wstring KvMainFrame::SearchText() const {
    return searchBox_ != nullptr ? std::wstring(searchBox_->GetText().GetData()) : std::wstring();
}

void KvMainFrame::InitSearchBox() {
    Weft::CControlUI* box = Find(L"gameSearchBox");
    // The box is reached through its CSimpleEdit interface. A missing control leaves searchBox_
    // null, which the handlers below check.
    searchBox_ = box != nullptr ? static_cast<Weft::CSimpleEdit*>(box->QueryInterfaceByName(L"CSimpleEdit")) : nullptr;
    searchRegion_ = Find(L"search_region");
    carouselButton_ = Find(L"searchCarouselBtn");
    clearButton_ = Find(L"clearSearchBtn");
    // The dropdown is created and wired only once; later calls only reset the state below.
    if (!searchDropdown_) {
        searchDropdown_ = std::make_unique<SearchDropdown>();
        searchDropdown_->SetManager(&m_pm);
        searchDropdown_->EnsureControls();
        searchDropdown_->SetCallbacks([this](int32_t id) { OnDropdownRowClick(id); }, [this] { OnDropdownMoreClick(); },
                                      [this] { OnDropdownTellClick(); });
    }
    searchFocused_ = false;
    if (searchBox_ != nullptr) {
        // Focus is cleared so the box starts unfocused with its tip text.
        m_pm.SetFocus(nullptr, true);
        searchBox_->SetTipText(L"搜索游戏");
    }
    ApplySearchRegionBorder();
    UpdateClearButton();
    HideDropdown();
    dropdownIds_.clear();
    hasMore_ = false;
    carouselIds_.clear();
    carouselIndex_ = 0;
    lastShownText_.clear();
    lastShownTime_ = 0;
    CancelSearchDebounce();
    StopCarousel();
    // Trending words fill the carousel once fetched; a failed fetch leaves the carousel as reset.
    Search().FetchTrending([this, gate = lifetimeGate_](bool applied) {
        const CallbackLifetimeGate::Guard inside = gate.TryEnter();
        if (inside && applied) SetCarouselWords(Search().GetCarouselIds());
    });
}

// Returns true when the message was consumed. The four box events are handled here, other box
// events are not, and messages from other senders go to the dropdown.
bool KvMainFrame::HandleSearchNotify(Weft::NotifyMessage& msg) {
    if (searchBox_ != nullptr && msg.pSender == searchBox_) {
        const std::wstring type = msg.sType.GetData();
        if (type == L"textchanged") {
            OnSearchTextChanged();
        } else if (type == L"setfocus") {
            OnSearchSetFocus();
        } else if (type == L"killfocus") {
            OnSearchKillFocus();
        } else if (type == L"return") {
            OnSearchReturn();
        } else {
            return false;
        }
        return true;
    }
    return searchDropdown_ && searchDropdown_->HandleNotify(msg);
}

void KvMainFrame::OnSearchTextChanged() {
    if (searchBox_ == nullptr) return;
    // The clear button follows every change, including SetText calls made under
    // suppressTextChanged_; only the search work below is skipped for those.
    UpdateClearButton();
    if (suppressTextChanged_) return;
    const std::wstring text = SearchText();
    CancelSearchDebounce();
    const bool emptied = text.empty();
    // Emptying the box cancels the keyword request at once, and typing stops the carousel.
    if (emptied) {
        Search().CancelKeywordSearch();
    } else {
        StopCarousel();
    }
    // Text changes are debounced: 300 ms after emptying, 250 ms while typing. Typing a then b
    // quickly gives the second task a later generation, so the first finds textGeneration_ moved
    // on and does nothing.
    const uint64_t generation = ++textGeneration_;
    debounceTask_ = services_->Timers().CallAfter(emptied ? kEmptiedDelayMs : kTypingDelayMs,
                                                  [this, gate = lifetimeGate_, generation, text] {
                                                      utility::postToMainThread([this, gate, generation, text] {
                                                          const CallbackLifetimeGate::Guard inside = gate.TryEnter();
                                                          if (!inside || textGeneration_ != generation) return;
                                                          debounceTask_ = 0;
                                                          // A SetText under suppression does not bump the
                                                          // generation, so this comparison drops a task whose
                                                          // text was replaced that way.
                                                          if (SearchText() != text) return;
                                                          if (text.empty()) {
                                                              ShowTrendingDropdown();
                                                          } else {
                                                              RequestDropdownSearch(text);
                                                          }
                                                      });
                                                  });
}

void KvMainFrame::CancelSearchDebounce() {
    // Bumping the generation also drops a callback that has already left the timer and been posted
    // to the main thread.
    ++textGeneration_;
    if (debounceTask_ != 0) services_->Timers().Cancel(debounceTask_);
    debounceTask_ = 0;
}

void KvMainFrame::CancelKillFocusTask() {
    ++killFocusGeneration_;
    if (killFocusTask_ != 0) services_->Timers().Cancel(killFocusTask_);
    killFocusTask_ = 0;
}

void KvMainFrame::OnSearchSetFocus() {
    searchFocused_ = true;
    CancelKillFocusTask();
    StopCarousel();
    ApplySearchRegionBorder();
    UpdateCarouselButton();
    ShowDropdownOnFocus();
}

void KvMainFrame::ShowDropdownOnFocus() {
    if (searchBox_ == nullptr) return;
    const std::wstring text = SearchText();
    const int64_t now = Search().NowNanoseconds();
    // A refocus within 800 ms on unchanged text reuses the held answer without a new request.
    // Focus lost and regained after 0.5 s on "ab", with the keyword still "ab", shows the cached
    // rows.
    if (text == lastShownText_ && lastShownTime_ != 0 && now - lastShownTime_ < kRefocusWindowNs) {
        if (!text.empty() && Search().GetKeyword() == text) {
            dropdownIds_ = Search().GetDropdownIds();
            hasMore_ = Search().HasMore();
            if (dropdownIds_.empty()) {
                ShowDropdownEmpty();
            } else {
                ShowDropdownRows(kResultsTitle, dropdownIds_, hasMore_);
            }
            return;
        }
        const std::vector<int32_t> trending = Search().GetTrendingList();
        // With empty text, the cached trending list is shown instead. When neither case applies, a
        // fresh request follows below.
        if (text.empty() && !trending.empty()) {
            ShowDropdownRows(SearchDropdown::kTrendingTitle, trending, false);
            return;
        }
    }
    // Records the text and time that a later refocus compares against.
    lastShownText_ = text;
    lastShownTime_ = now;
    CancelSearchDebounce();
    if (text.empty()) {
        ShowTrendingDropdown();
    } else {
        RequestDropdownSearch(text);
    }
}

void KvMainFrame::OnSearchKillFocus() {
    searchFocused_ = false;
    CancelKillFocusTask();
    CancelSearchDebounce();
    ApplySearchRegionBorder();
    const uint64_t generation = ++killFocusGeneration_;
    // Hiding waits 120 ms, then HideDropdownIfIdle checks whether focus or the cursor moved into
    // the dropdown. A refocus bumps killFocusGeneration_ and drops the pending hide.
    killFocusTask_ = services_->Timers().CallAfter(kKillFocusDelayMs, [this, gate = lifetimeGate_, generation] {
        utility::postToMainThread([this, gate, generation] {
            const CallbackLifetimeGate::Guard inside = gate.TryEnter();
            if (!inside || killFocusGeneration_ != generation) return;
            killFocusTask_ = 0;
            HideDropdownIfIdle();
        });
    });
    // An empty box outside the result page brings the placeholder carousel back.
    if (!searchPageShown_ && searchBox_ != nullptr && SearchText().empty()) {
        RestartCarousel();
        UpdateCarouselButton();
    }
}

void KvMainFrame::HideDropdownIfIdle() {
    if (searchFocused_ || !searchDropdown_) return;
    if (searchDropdown_->ContainsFocus()) return;
    POINT cursor = {};
    ::GetCursorPos(&cursor);
    ::ScreenToClient(GetHWND(), &cursor);
    // The cursor is converted to client coordinates before the dropdown's hit test.
    if (searchDropdown_->ContainsPoint(cursor)) return;
    HideDropdown();
}

void KvMainFrame::OnSearchReturn() {
    if (searchBox_ == nullptr) return;
    const std::wstring text = SearchText();
    // Enter on an empty box searches the current carousel word; with no word it does nothing.
    if (text.empty()) {
        const std::wstring word = GetCarouselWord();
        if (!word.empty()) OpenSearchResultPage(word);
        return;
    }
    Weft::CControlUI* page = Find(L"search_result_page");
    // When the held keyword equals the text, the held answer decides without waiting. More results
    // open the result page. Otherwise the first page is requested again, and if it held no games,
    // feedback opens with the text.
    if (Search().GetKeyword() == text) {
        if (page != nullptr && page->IsVisible()) return;
        // The answer held for this very text decides at once.
        if (Search().HasMore()) {
            OpenSearchResultPage(text);
            return;
        }
        const bool none = Search().GetDropdownIds().empty();
        CancelSearchDebounce();
        RequestDropdownSearch(text, false);
        if (none) OpenFeedbackWithKeyword(text);
        return;
    }
    // Enter came before the answer for this text: its own first page decides.
    CancelSearchDebounce();
    // fromReturn lets the first-page answer choose between the result page, feedback and the
    // dropdown.
    RequestDropdownSearch(text, true);
}

void KvMainFrame::ShowTrendingDropdown() {
    Search().CancelKeywordSearch();
    Search().FetchTrending([this, gate = lifetimeGate_](bool applied) {
        const CallbackLifetimeGate::Guard inside = gate.TryEnter();
        // The answer is dropped if the frame is gone, the box is missing or the user has typed
        // since.
        if (!inside || searchBox_ == nullptr || !SearchText().empty()) return;
        if (!applied) {
            HideDropdown();
            // A failed fetch empties the carousel words as well as hiding the dropdown.
            SetCarouselWords({});
            return;
        }
        SetCarouselWords(Search().GetCarouselIds());
        const std::vector<int32_t> trending = Search().GetTrendingList();
        if (trending.empty()) {
            HideDropdown();
        } else {
            ShowDropdownRows(SearchDropdown::kTrendingTitle, trending, false);
        }
    });
}

void KvMainFrame::RequestDropdownSearch(const std::wstring& keyword, bool fromReturn) {
    Search().SearchFirstPage(keyword, [this, gate = lifetimeGate_, keyword, fromReturn](bool applied) {
        const CallbackLifetimeGate::Guard inside = gate.TryEnter();
        if (!inside) return;
        if (!applied) {
            HideDropdown();
            return;
        }
        // An answer for text the user has since changed is ignored, although a failure above still
        // hides the dropdown.
        if (SearchText() != keyword) return;
        dropdownIds_ = Search().GetDropdownIds();
        hasMore_ = Search().HasMore();
        // From Enter, more results open the result page, and no results show the empty dropdown
        // and open feedback. Otherwise the rows are listed.
        if (fromReturn && hasMore_) {
            OpenSearchResultPage(keyword);
        } else if (dropdownIds_.empty()) {
            ShowDropdownEmpty();
            if (fromReturn) OpenFeedbackWithKeyword(keyword);
        } else {
            ShowDropdownRows(kResultsTitle, dropdownIds_, hasMore_);
        }
    });
}

void KvMainFrame::ShowDropdownRows(const std::wstring& title, const std::vector<int32_t>& ids, bool hasMore) {
    if (!searchDropdown_) return;
    std::vector<SearchDropdownRow> rows;
    for (int32_t id : ids) {
        const GameInfo game = Search().BuildGameInfoById(id);
        // A game without a name shows 游戏 as its row name.
        rows.push_back({id, game.detail.gameName.empty() ? L"游戏" : game.detail.gameName, game.detail.englishName,
                        game.detail.icon, game.detail.freeStatus});
    }
    searchDropdown_->ShowRows(title, rows, hasMore);
    // Without a search region, the rows are set but the dropdown is not positioned or shown here.
    if (searchRegion_ != nullptr) searchDropdown_->Show(searchRegion_->GetPos());
}

void KvMainFrame::ShowDropdownEmpty() {
    if (!searchDropdown_) return;
    searchDropdown_->ShowEmpty();
    PlaceDropdown();
}

void KvMainFrame::HideDropdown() {
    if (searchDropdown_) searchDropdown_->Hide();
}

void KvMainFrame::PlaceDropdown() {
    if (searchDropdown_ && searchRegion_ != nullptr) searchDropdown_->Show(searchRegion_->GetPos());
}

void KvMainFrame::PlaceDropdownIfVisible() {
    if (searchDropdown_ && searchDropdown_->IsVisible()) PlaceDropdown();
}

void KvMainFrame::OnDropdownRowClick(int32_t gameId) {
    // Ids of zero or below are not activated, but the dropdown still closes.
    if (gameId > 0) Search().ActivateGameById(gameId);
    HideDropdown();
}

void KvMainFrame::OnDropdownMoreClick() {
    const std::wstring text = SearchText();
    if (!text.empty()) OpenSearchResultPage(text);
}

void KvMainFrame::OnDropdownTellClick() {
    OpenFeedbackWithKeyword(SearchText());
    HideDropdown();
}

void KvMainFrame::OpenSearchResultPage(const std::wstring& keyword) {
    if (keyword.empty()) return;
    StopCarousel();
    if (carouselButton_ != nullptr) carouselButton_->SetVisible(false);
    // The page shows at once with a count of 0, then again with the real count when all pages
    // answer; a failed search leaves 0.
    SetSearchResultCount(0);
    ShowSearchResultPage();
    Search().SearchAllPages(keyword, [this, gate = lifetimeGate_](bool applied) {
        const CallbackLifetimeGate::Guard inside = gate.TryEnter();
        if (!inside) return;
        SetSearchResultCount(applied ? Search().GetResultCount() : 0);
        HideDropdown();
        ShowSearchResultPage();
    });
}

void KvMainFrame::LeaveSearchResultPage() {
    // Does nothing unless the result page was shown. Otherwise it clears the box, cancels all
    // searches, and resumes the carousel unless the box has focus.
    if (!searchPageShown_) return;
    searchPageShown_ = false;
    ResetSearch();
    if (!searchFocused_) {
        RestartCarousel();
        UpdateCarouselButton();
    }
}

void KvMainFrame::ResetSearch() {
    CancelSearchDebounce();
    Search().CancelAll();
    if (searchBox_ != nullptr) {
        // The flag keeps this clear from starting a new debounce in OnSearchTextChanged.
        suppressTextChanged_ = true;
        searchBox_->SetText(L"");
        suppressTextChanged_ = false;
    }
    HideDropdown();
    UpdateClearButton();
}

void KvMainFrame::OnSearchCarouselClick(Weft::NotifyMessage&) {
    if (searchBox_ == nullptr) return;
    // The button's visible text is preferred, and the computed carousel word covers an empty
    // button.
    std::wstring word = carouselButton_ != nullptr ? std::wstring(carouselButton_->GetText().GetData()) : L"";
    if (word.empty()) word = GetCarouselWord();
    if (word.empty()) return;
    suppressTextChanged_ = true;
    searchBox_->SetText(word.c_str());
    suppressTextChanged_ = false;
    if (carouselButton_ != nullptr) carouselButton_->SetVisible(false);
    CancelSearchDebounce();
    UpdateClearButton();
    OpenSearchResultPage(word);
}

void KvMainFrame::ClearSearch(Weft::NotifyMessage&) {
    if (searchBox_ == nullptr) return;
    searchBox_->SetText(L"");
    m_pm.SetFocus(searchBox_, true);
    UpdateClearButton();
    // Restarts the wait after which the trending games show.
    OnSearchTextChanged();
}

void KvMainFrame::OnSearchResultTellClick(Weft::NotifyMessage&) {
    OpenFeedbackWithKeyword(SearchText());
}

void KvMainFrame::OpenFeedbackWithKeyword(const std::wstring& text) {
    HelpDialogOptions options;
    options.problemType = kFeedbackProblemType;
    // Empty text leaves the description unset.
    if (!text.empty()) options.description = text;
    MainFrameDialogs::Registered().ShowHelp(options);
}

void KvMainFrame::SetCarouselWords(const std::vector<int32_t>& ids) {
    carouselIds_ = ids;
    // An index beyond the new list restarts at 0, so index 4 with 3 words becomes 0.
    if (carouselIndex_ >= carouselIds_.size()) carouselIndex_ = 0;
    if (carouselButton_ != nullptr) carouselButton_->SetText(GetCarouselWord().c_str());
    if (!searchPageShown_ && !searchFocused_ && searchBox_ != nullptr && SearchText().empty()) {
        // Rotation needs at least two words and an unfocused, empty box outside the result page. A
        // single word is shown without a timer.
        if (carouselIds_.size() >= 2) RestartCarousel();
    } else {
        StopCarousel();
    }
    UpdateCarouselButton();
}

void KvMainFrame::RestartCarousel() {
    if (carouselIds_.size() >= 2) {
        StopCarousel();
        // Ticks every 5 s; StopCarousel first makes the restart replace any running timer.
        services_->Timers().StartRepeating(carouselTimer_, kCarouselIntervalMs, [this, gate = lifetimeGate_] {
            const CallbackLifetimeGate::Guard inside = gate.TryEnter();
            if (inside) OnCarouselTick();
        });
    }
    UpdateCarouselButton();
}

void KvMainFrame::StopCarousel() {
    services_->Timers().StopRepeating(carouselTimer_);
}

void KvMainFrame::OnCarouselTick() {
    // Ticks that arrive while the box is in use or the result page shows leave the index
    // unchanged.
    if (searchPageShown_ || searchFocused_ || searchBox_ == nullptr || !SearchText().empty() || carouselIds_.empty())
        return;
    // Wraps to the start, so index 2 of 3 words becomes 0.
    carouselIndex_ = (carouselIndex_ + 1) % static_cast<uint32_t>(carouselIds_.size());
    if (carouselButton_ != nullptr) carouselButton_->SetText(GetCarouselWord().c_str());
    UpdateCarouselButton();
}

std::wstring KvMainFrame::GetCarouselWord() {
    if (carouselIds_.empty()) return L"";
    // Falls back to the first id when the index is out of range.
    const int32_t id = carouselIndex_ < carouselIds_.size() ? carouselIds_[carouselIndex_] : carouselIds_[0];
    std::wstring name = Search().GetCarouselName(id);
    // Name order: the carousel's own name, then the game's name, then its English name.
    if (!name.empty()) return name;
    const GameInfo game = Search().BuildGameInfoById(id);
    return game.detail.gameName.empty() ? game.detail.englishName : game.detail.gameName;
}

void KvMainFrame::UpdateCarouselButton() {
    if (carouselButton_ == nullptr) return;
    // Visible only when the box is unfocused and empty, the result page is hidden, and at least
    // one word exists.
    carouselButton_->SetVisible(!searchPageShown_ && !searchFocused_ && searchBox_ != nullptr && SearchText().empty() &&
                                !carouselIds_.empty());
}

void KvMainFrame::UpdateClearButton() {
    if (clearButton_ != nullptr) clearButton_->SetVisible(!SearchText().empty());
    // Every clear-button update also refreshes the carousel button, since both depend on the box
    // text.
    UpdateCarouselButton();
}

void KvMainFrame::ApplySearchRegionBorder() {
    if (searchRegion_ != nullptr)
        searchRegion_->SetAttribute(L"bordercolor", searchFocused_ ? kFocusedBorder : kUnfocusedBorder);
}

void KvMainFrame::SetSearchResultCount(int32_t count) {
    Weft::CControlUI* header = Find(L"search_result_keyword");
    if (header == nullptr) return;
    wchar_t text[260] = {};
    // The count goes into the header's markup between its two fixed parts, so 7 shows 共, 7 and
    // 个游戏.
    std::swprintf(text, 260, L"<r>共</r><c #16D998>%d</c><r>个游戏</r>", count);
    header->SetText(text);
}
