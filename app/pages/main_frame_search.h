#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "discovery/game_info.h"

// What the main window's search box uses of the search model, so that it runs against a
// fake in tests. The program's set forwards to the process-wide model. UI thread only;
// replies arrive on the UI thread.
class MainFrameSearch {
public:
    // True when the reply was applied; a stale reply never arrives.
    using Callback = std::function<void(bool applied)>;

    virtual ~MainFrameSearch() = default;

    // The program's set; it lives until the process ends, as the model does.
    static MainFrameSearch& Program();

    virtual void FetchTrending(Callback callback) = 0;
    virtual void SearchFirstPage(const std::wstring& keyword, Callback callback) = 0;
    // Rebuilds the result grid at once and again when every page has arrived.
    virtual void SearchAllPages(const std::wstring& keyword, Callback callback) = 0;
    // Drops the keyword searches in flight; CancelAll the trending fetch too.
    virtual void CancelKeywordSearch() = 0;
    virtual void CancelAll() = 0;

    // The keyword of the last completed search.
    virtual std::wstring GetKeyword() = 0;
    virtual std::vector<int32_t> GetTrendingList() = 0;
    // The placeholder's games and the names the server gave them.
    virtual std::vector<int32_t> GetCarouselIds() = 0;
    virtual std::wstring GetCarouselName(int32_t gameId) = 0;
    // Up to five ids of the last first-page search, and whether it found more.
    virtual std::vector<int32_t> GetDropdownIds() = 0;
    virtual bool HasMore() = 0;
    virtual int32_t GetResultCount() = 0;
    virtual GameInfo BuildGameInfoById(int32_t gameId) = 0;
    // Checks, region choice and acceleration, as a game item's click.
    virtual void ActivateGameById(int32_t gameId) = 0;
    // The steady clock in nanoseconds.
    virtual int64_t NowNanoseconds() = 0;
};
