#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "api/records/business_records.h"
#include "library/game_list_model_base.h"

// What the main window's home page uses of the game list models, so that the page runs
// against fakes in tests. The program's set forwards to the process-wide models. UI thread.
class HomePageModels {
public:
    enum class Grid { Home, MyGames, Recommend, Search };

    virtual ~HomePageModels() = default;

    // The program's set; it lives until the process ends, as the models do.
    static HomePageModels& Program();

    // Binds the grid to its model, which then rebuilds it on every change of its list.
    virtual void BindGrid(Grid grid, Tarnvex::IGameGrid* control) = 0;
    // The model lets go of the control, when it is the one bound, before the control goes.
    virtual void UnbindGrid(Grid grid, const Tarnvex::IGameGrid* control) = 0;
    virtual void AddCountListener(Grid grid, const std::wstring& name, Tarnvex::GameListModelBase::CountListener) = 0;
    virtual void RemoveCountListener(Grid grid, const std::wstring& name) = 0;
    // The number of my games, read under that model's lock.
    virtual int32_t MyGameCount() = 0;
    virtual std::vector<korvane::GamePcRecommendCategoryPairVo> GetCategories() = 0;
    virtual int32_t GetSelectedCategory() = 0;
    // A new selection rebuilds the recommended games' grid.
    virtual void SelectCategory(int32_t categoryId) = 0;
    // The steady clock in nanoseconds.
    virtual int64_t NowNanoseconds() = 0;
};
