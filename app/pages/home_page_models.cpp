/*
 * The program's HomePageModels, mapping each Grid value onto one of four process-wide list models.
 * BindGrid reaches each model through its own concrete singleton. Unbinding, count listeners and
 * the other grid calls go through Model(), which returns the same singleton as its
 * GameListModelBase. Category reads and selection go to the recommended-games model, and the game
 * count to the my-games model. One instance is allocated on the first call to Program and never
 * freed.
 */
#include "app/pages/home_page_models.h"

#include <chrono>

#include "library/home_game_model.h"
#include "library/my_game_model.h"
#include "library/recommend_game_model.h"
#include "library/search_game_model.h"

namespace {

class ProgramModels final : public HomePageModels {
public:
    // A Grid value outside the four cases falls through the switch and binds nothing.
    void BindGrid(Grid grid, Tarnvex::IGameGrid* control) override {
        switch (grid) {
            case Grid::Home:
                Tarnvex::HomeGameModel::GetInstance().BindGrid(control);
                break;
            case Grid::MyGames:
                Tarnvex::MyGameModel::GetInstance().BindGrid(control);
                break;
            case Grid::Recommend:
                Tarnvex::RecommendGameModel::GetInstance().BindGrid(control);
                break;
            case Grid::Search:
                Tarnvex::SearchGameModel::GetInstance().BindGrid(control);
                break;
        }
    }
    void UnbindGrid(Grid grid, const Tarnvex::IGameGrid* control) override { Model(grid).UnbindGrid(control); }
    void AddCountListener(Grid grid,
                          const std::wstring& name,
                          Tarnvex::GameListModelBase::CountListener listener) override {
        Model(grid).AddListener(name, std::move(listener));
    }
    void RemoveCountListener(Grid grid, const std::wstring& name) override { Model(grid).RemoveListener(name); }
    int32_t MyGameCount() override { return Tarnvex::MyGameModel::GetInstance().GetGameCount(); }
    std::vector<korvane::GamePcRecommendCategoryPairVo> GetCategories() override {
        return Tarnvex::RecommendGameModel::GetInstance().GetCategories();
    }
    int32_t GetSelectedCategory() override { return Tarnvex::RecommendGameModel::GetInstance().GetCurrentCategoryId(); }
    void SelectCategory(int32_t categoryId) override {
        Tarnvex::RecommendGameModel::GetInstance().SelectCategory(categoryId);
    }
    // The steady clock is monotonic, but its epoch is unspecified, so only differences between two
    // readings carry meaning.
    int64_t NowNanoseconds() override {
        return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
            .count();
    }

private:
    // Search, and any value outside the listed cases, falls out of the switch to the search model.
    // So unlike BindGrid, every call here reaches some model.
    static Tarnvex::GameListModelBase& Model(Grid grid) {
        switch (grid) {
            case Grid::Home:
                return Tarnvex::HomeGameModel::GetInstance();
            case Grid::MyGames:
                return Tarnvex::MyGameModel::GetInstance();
            case Grid::Recommend:
                return Tarnvex::RecommendGameModel::GetInstance();
            case Grid::Search:
                break;
        }
        return Tarnvex::SearchGameModel::GetInstance();
    }
};

}  // namespace

// Allocated once on first use and never deleted, so references handed out stay valid until the
// process ends.
HomePageModels& HomePageModels::Program() {
    static ProgramModels* const models = new ProgramModels();
    return *models;
}
