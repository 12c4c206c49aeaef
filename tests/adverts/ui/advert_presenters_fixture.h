#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "adverts/advert_model.h"
#include "adverts/ui/main_frame_adverts.h"
#include "tests/adverts/advert_fixture.h"
#include "tests/support/fakes/fake_animation_timer.h"
#include "tests/support/joined_jobs.h"
#include "tests/support/overlay/overlay_test_window.h"
#include "toolkit/core/control/control.h"
#include "toolkit/core/control/notify.h"
#include "toolkit/core/window_manager/window_manager.h"
#include "toolkit/render/animation/animation_scheduler.h"

namespace Tarnvex::test {

// The banner's skin contract and "btn_my_game", where the main skin has them.
inline constexpr wchar_t kHomeButtons[] =
    L"<HorizontalLayout float=\"true\" pos=\"80,418,1000,518\" childpadding=\"24\">"
    L"<VerticalLayout name=\"banner_advert_area\" width=\"452\" height=\"100\">"
    L"<Button name=\"banner_advert_btn\" width=\"452\" height=\"100\" showcursor=\"true\" "
    L"bkimage=\"img/banner_default.png\" />"
    L"<Control name=\"banner_layer_out\" float=\"true\" pos=\"0,0,452,100\" visible=\"false\" />"
    L"<Control name=\"banner_layer_in\" float=\"true\" pos=\"452,0,904,100\" visible=\"false\" />"
    L"<Button name=\"banner_prev_btn\" float=\"true\" pos=\"8,37,26,63\" visible=\"false\" "
    L"normalimage=\"img/banner_left.png\" />"
    L"<Button name=\"banner_next_btn\" float=\"true\" pos=\"426,37,444,63\" visible=\"false\" "
    L"normalimage=\"img/banner_right.png\" />"
    L"<HorizontalLayout name=\"banner_dot_container\" float=\"true\" pos=\"0,86,452,92\" visible=\"false\" />"
    L"</VerticalLayout>"
    L"<Button name=\"btn_my_game\" width=\"200\" height=\"100\" bkcolor=\"#FF24272C\" />"
    L"</HorizontalLayout>";

inline constexpr char kPopPath[] = "/api/advert/getPopAdvertList";
inline constexpr char kBubblePath[] = "/api/advert/getBubbleAdvertList";
inline constexpr char kBannerPath[] = "/api/advert/getBannerAdvertList";

// The main window's adverts against the stand-in: the real model and its pictures, the
// presenters in the shown test window, the carousels' and the animations' timers
// stepped by the test. Wiring is the main window's: the model is made by
// InitAdvertHandlers.
class AdvertPresentersTest : public AdvertsServiceTest {
protected:
    static constexpr int64_t kMs = 1000000;

    AdvertPresentersTest() {
        auto animation = std::make_unique<toolkit_test::FakeAnimationTimer>();
        animation_ = animation.get();
        Weft::AnimationScheduler::Instance().SetTimerAndClockForTesting(std::move(animation), [this] { return now_; });
        window.SetMouseMoveFilter([this](LPARAM lParam) {
            if (wiring_) wiring_->TrackBannerHover(lParam);
        });
        // The main window's seven rows.
        window.SetNotifyHook([this](Weft::NotifyMessage& msg) {
            if (!wiring_ || msg.sType != L"click" || msg.pSender == nullptr) return;
            const std::wstring name = msg.pSender->GetName().GetData();
            const std::pair<const wchar_t*, void (MainFrameAdverts::*)()> rows[] = {
                {L"banner_advert_btn", &MainFrameAdverts::OnBannerClick},
                {L"banner_prev_btn", &MainFrameAdverts::OnBannerPrevClick},
                {L"banner_next_btn", &MainFrameAdverts::OnBannerNextClick},
                {L"bubble_advert_image_btn", &MainFrameAdverts::OnBubbleImageClick},
                {L"bubble_advert_close_btn", &MainFrameAdverts::OnBubbleCloseClick},
                {L"pop_advert_image_btn", &MainFrameAdverts::OnPopImageClick},
                {L"pop_advert_close_btn", &MainFrameAdverts::OnPopCloseClick},
            };
            for (const auto& [control, row] : rows) {
                if (name == control) (wiring_.get()->*row)();
            }
        });
    }
    ~AdvertPresentersTest() override {
        gate_.Close();
        // As the main window's destructor: the layers leave the window, which still exists.
        wiring_.reset();
    }

    MainFrameAdverts& adverts() { return *wiring_; }

    static nlohmann::json Advert(int32_t id, const std::string& picture, int32_t jumpType = 2) {
        return {{"id", id},
                {"cover", tarnvex::test::StandinService::BaseUrl() + "/img/adverts/" + picture},
                {"popNum", 1},
                {"jumpType", jumpType},
                {"jumpUrl", "https://example.com/a?t={TOKEN}"},
                {"gameId", 0}};
    }

    // The lists the stand-in answers, then the fetch and every delivery; a hidden window
    // is not painted, so it is not waited for.
    void Deliver(const nlohmann::json& pop, const nlohmann::json& bubble, const nlohmann::json& banner) {
        AnswerData(kPopPath, pop);
        AnswerData(kBubblePath, bubble);
        AnswerData(kBannerPath, banner);
        adverts().InitAdvertHandlers(gate_);
        FireTimer();
        ASSERT_TRUE(tarnvex::test::PumpMessagesUntil([this] { return delivered_ == 3; }));
        if (::IsWindowVisible(window.GetHWND())) window.Repaint();
    }

    // One animation tick, the time later.
    void TickAfter(int64_t ms) {
        now_ += ms * kMs;
        if (animation_->running) animation_->callback();
        window.Repaint();
    }
    // Advances the animations by the time, in 16 ms ticks.
    void Animate(int64_t ms) {
        for (int64_t done = 0; done < ms; done += 16) {
            now_ += 16 * kMs;
            if (animation_->running) animation_->callback();
        }
        window.Repaint();
    }

    Weft::CControlUI* Find(const wchar_t* name) { return window.GetManager().FindSharedName(name); }
    toolkit_test::FakeAnimationTimer& BannerTimer() { return *carousels_.at(0); }
    toolkit_test::FakeAnimationTimer& BubbleTimer() { return *carousels_.at(1); }

    AdvertModel& Model() {
        if (!model_) {
            model_ = std::make_unique<AdvertModel>(
                Timer(), [] { return AdvertModel::SystemClock(); }, &AdvertModel::FetchFromBusinessApi, pictures_);
            for (const AdvertKind kind : {AdvertKind::Pop, AdvertKind::Bubble, AdvertKind::Banner})
                model_->RegisterCallback(kind, L"test", [this, kind](const std::vector<AdvertWithPath>& adverts) {
                    lists_[kind] = adverts;
                    ++delivered_;
                });
        }
        return *model_;
    }

    tarnvex::test::OverlayTestWindow window{nullptr, true, kHomeButtons};
    int64_t now_ = 5000 * kMs;
    toolkit_test::FakeAnimationTimer* animation_ = nullptr;
    std::vector<toolkit_test::FakeAnimationTimer*> carousels_;
    int delivered_ = 0;
    // Each kind's list as delivered: in the order its pictures arrived.
    std::map<AdvertKind, std::vector<AdvertWithPath>> lists_;
    tarnvex::test::JoinedJobs jobs_;
    CachedDownloader pictures_{folder_.file(L"imgCache\\"), CachedDownloader::kDefaultSizeLimit,
                               [this](std::function<void()> job) { jobs_.Run(std::move(job)); }};
    std::unique_ptr<AdvertModel> model_;
    CallbackLifetimeGate gate_;
    // The wiring a new main window makes, on the test's model and timers.
    std::unique_ptr<MainFrameAdverts> MakeWiring() {
        return std::make_unique<MainFrameAdverts>(
            &window.GetManager(), [this]() -> AdvertModel& { return Model(); },
            [this] {
                auto timer = std::make_unique<toolkit_test::FakeAnimationTimer>();
                carousels_.push_back(timer.get());
                return std::unique_ptr<Weft::AnimationScheduler::Timer>(std::move(timer));
            });
    }
    std::unique_ptr<MainFrameAdverts> wiring_ = MakeWiring();
};

}  // namespace Tarnvex::test
