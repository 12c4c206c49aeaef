// The road from a click on a game to the start of its acceleration.

#include "accel/acceleration_reporter.h"
#include "accel/games/game_region_cache.h"
#include "discovery/path_text.h"
#include "foundation/log/log.h"
#include "foundation/strings/strings.h"
#include "foundation/task/event_bus.h"
#include "library/game_list_model_base.h"
#include "library/prompt_handler.h"

namespace Tarnvex {

void GameListModelBase::AsyncActivateItem(const GameInfo& game, bool forceRegionSelect) {
    PostToUi([this, game, forceRegionSelect] { OnItemActivate(game, forceRegionSelect); });
}

void GameListModelBase::OnItemActivate(const GameInfo& game, bool forceRegionSelect) {
    CHECK_ON_MAIN_THREAD();
    CheckCanStartAcceleration(
        game, WhileAlive([this, game, forceRegionSelect] { SelectRegionAndStart(game, forceRegionSelect); }), nullptr);
}

void GameListModelBase::CheckCanStartAcceleration(const GameInfo& game,
                                                  std::function<void()> proceed,
                                                  std::function<void()> abort) {
    CHECK_ON_MAIN_THREAD();
    const auto runAbort = [abort] {
        if (abort) abort();
    };
    LibraryUsers* users = services_.users;
    const UserInfo user = users != nullptr ? users->GetCurrentUser() : UserInfo();
    if (user.uid.empty() || user.sign.empty()) {
        Prompt(L"需要登录", L"加速服务需要登录后才能使用，是否前往登录？", kPromptOkCancel,
               WhileAlive([users, runAbort](PromptResult result) {
                   if (result == kPromptConfirm) {
                       if (tarnvex::AccelerationReporter* reporter = tarnvex::CurrentAccelerationReporter())
                           reporter->LoginPageView("点击加速");
                       if (users != nullptr) users->EnsureLoggedIn();
                   }
                   runAbort();
               }));
        return;
    }
    if (game.detail.releaseArea == 1) {
        if (user.realname.empty()) {
            if (services_.dialogs != nullptr) services_.dialogs->ShowRealNameAuth();
            runAbort();
            return;
        }
        if (!user.isadult) {
            Prompt(L"温馨提示", L"你当前登录的账号实名信息为未成年人，无法使用加速服务。", kPromptOk);
            runAbort();
            return;
        }
    }
    const int32_t memberState = users->GetMemberState();
    if (game.detail.freeStatus == 1 && (memberState == 0 || memberState == 1)) {
        Prompt(L"需要充值", L"此游戏需要充值才能使用，是否前往充值？", kPromptOkCancel,
               WhileAlive([runAbort](PromptResult) { runAbort(); }));
        return;
    }
    GameAcceleration* acceleration = services_.acceleration;
    if (acceleration == nullptr) return;
    if (!acceleration->IsBusy()) {
        if (proceed) proceed();
        return;
    }
    if (acceleration->GetAccelState(game) != AccelState::Idle) {
        ShowAccelDetail();
        runAbort();
        return;
    }
    Prompt(L"确认切换", L"当前有游戏正在加速，是否切换到新游戏？", kPromptOkCancel,
           WhileAlive([this, proceed, runAbort](PromptResult result) {
               if (result != kPromptConfirm) {
                   runAbort();
                   return;
               }
               if (services_.dialogs != nullptr)
                   services_.dialogs->ShowStopAccelOverlay(tarnvex::AccelError::SwitchGame, tarnvex::kSwitchGameText,
                                                           [proceed] {
                                                               if (proceed) proceed();
                                                           });
           }));
}

void GameListModelBase::SelectRegionAndStart(const GameInfo& game, bool force) {
    CachedRegion cached;
    const bool hasCached = services_.regions != nullptr && services_.regions->Get(game.detail.id, cached);
    const RegionEntry cachedRegion{cached.id, cached.name, cached.code, {}};
    if (force) {
        OpenNodeSelection(game, hasCached ? cachedRegion : RegionEntry());
        return;
    }
    if (hasCached) {
        ApplyRegion(game, cachedRegion);
        return;
    }
    if (game.detail.regionRequired == 1) {
        OpenNodeSelection(game, RegionEntry());
        return;
    }
    const auto& servers = game.detail.accelerationServerVos;
    if (servers.empty()) {
        ULOG(L"GameListModelBase::AsyncActivateItem has no acceleration server, gameId=%d", game.detail.id);
        return;
    }
    const korvane::AccelerationServerVo* chosen = &servers.front();
    for (const korvane::AccelerationServerVo& server : servers) {
        if (LowerCased(server.regionCode) == L"global") {
            chosen = &server;
            break;
        }
    }
    if (chosen->regionId.empty()) {
        ULOG(L"GameListModelBase::AsyncActivateItem selected an invalid region, gameId=%d", game.detail.id);
        return;
    }
    StartWithRegion(game, RegionEntry{chosen->regionId, chosen->regionName, chosen->regionCode, {}});
}

void GameListModelBase::OpenNodeSelection(const GameInfo& game, const RegionEntry& initial) {
    if (services_.dialogs == nullptr) return;
    services_.dialogs->ShowNodeSelection(game, initial,
                                         WhileAlive([this, game](bool confirmed, const RegionEntry& region) {
                                             if (!confirmed) return;
                                             if (services_.regions != nullptr)
                                                 services_.regions->Set(game.detail.id, region);
                                             ApplyRegion(game, region);
                                         }));
}

void GameListModelBase::ApplyRegion(const GameInfo& game, const RegionEntry& region) {
    GameAcceleration* acceleration = services_.acceleration;
    if (acceleration == nullptr) return;
    const RegionEntry current = acceleration->GetCurrentRegion();
    // Codes compare with case here, unlike the choice of the global region.
    if (!acceleration->IsBusy() || region.regionCode == current.regionCode) {
        StartWithRegion(game, region);
        return;
    }
    Prompt(L"确认切换", L"更换区服将会中断现有加速，可能导致游戏重连，是否确认切换？", kPromptOkCancel,
           WhileAlive([this, game, region](PromptResult result) {
               if (result != kPromptConfirm || services_.dialogs == nullptr) return;
               services_.dialogs->ShowStopAccelOverlay(
                   tarnvex::AccelError::SwitchRegion, tarnvex::kSwitchRegionText,
                   WhileAlive([this, game, region] { StartWithRegion(game, region); }));
           }));
}

void GameListModelBase::StartWithRegion(const GameInfo& game, const RegionEntry& region) {
    GameAcceleration* acceleration = services_.acceleration;
    if (acceleration == nullptr) return;
    const int32_t memberState = services_.users != nullptr ? services_.users->GetMemberState() : 0;
    if (tarnvex::AccelerationReporter* reporter = tarnvex::CurrentAccelerationReporter()) {
        tarnvex::ReportedGame reported = tarnvex::ReportedGameOf(game, region, memberState);
        reported.sourceEntrance = "PC";
        reporter->AccelerationButtonClick(reported);
    }
    OnBeforeStartAcceleration(game);
    RecordRecentGame(game);
    OnRecentGameRecorded(game);
    acceleration->StartAcceleration(
        game.gameId, game, region, [](const GameInfo&) {},
        WhileAlive([this](const GameInfo& failed, tarnvex::AccelError reason, const std::wstring& message) {
            HandleStartFailure(failed, reason, message);
        }),
        [](const GameInfo&, const NetSample&) {},
        [](const GameInfo&, tarnvex::AccelError, const std::wstring&, uint64_t, const AvgNetStats&) {});
    PostToUi([this, game] { RefreshItemAccelStateAsync(game); });
}

void GameListModelBase::HandleStartFailure(const GameInfo& game,
                                           tarnvex::AccelError reason,
                                           const std::wstring& message) {
    CHECK_ON_MAIN_THREAD();
    OnAccelerationFailed(game, reason, message);
    if (services_.dialogs != nullptr) {
        FeedbackRecord record;
        record.feedbackProblemType = 1;
        record.questionType = 3;
        record.description = L"加速失败，错误信息：" + message;
        record.feedbackInlet = 4;
        record.gameName = game.detail.gameName;
        services_.dialogs->SubmitFeedback(record);
    }
    Prompt(L"加速失败", message, kPromptOk);
}

}  // namespace Tarnvex
