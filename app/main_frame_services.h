#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "accel/game_acceleration_model.h"
#include "account/user_info_model.h"
#include "adverts/advert_model.h"
#include "app/home_page_models.h"
#include "foundation/net/cached_downloader.h"
#include "services/update_manager.h"

// What the main window uses of the models, so that it runs against fakes in tests. The
// program's set forwards to the process-wide models. UI thread, except where noted.
class MainFrameServices {
public:
    virtual ~MainFrameServices() = default;

    // The program's set.
    static std::unique_ptr<MainFrameServices> CreateDefault();

    // The number of shortcuts the application model's shortcut manager has recorded;
    // nothing while it has none.
    virtual std::optional<size_t> RecordedShortcutCount() = 0;

    // The user store.
    virtual UserInfo GetCurrentUser() = 0;
    virtual void AddLoginListener(const std::wstring& name, Tarnvex::UserInfoModel::LoginListener listener) = 0;
    virtual void AddAccountListener(const std::wstring& name, Tarnvex::UserInfoModel::AccountListener listener) = 0;
    virtual void AddUserInfoListener(const std::wstring& name, Tarnvex::UserInfoModel::UserInfoListener listener) = 0;
    virtual void AddLoginRequiredListener(const std::wstring& name,
                                          Tarnvex::UserInfoModel::LoginRequiredListener listener) = 0;
    // The name's entries of all four listener maps.
    virtual void RemoveUserListeners(const std::wstring& name) = 0;

    // The update manager, whose listeners are called on its own threads.
    virtual void AddUpdateListener(const std::wstring& name, UpdateManager::Listener listener) = 0;
    virtual void RemoveUpdateListener(const std::wstring& name) = 0;

    // The acceleration model: an acceleration exists, from its start until its stop
    // has finished.
    virtual bool IsAccelerating() = 0;
    // Called each time an acceleration has ended: stopped, or failed while starting.
    virtual void AddAccelerationEndListener(const std::wstring& name, std::function<void()> listener) = 0;
    virtual void RemoveAccelerationEndListener(const std::wstring& name) = 0;

    // Picture downloads; callbacks arrive on the UI thread.
    virtual uint64_t StartDownload(const std::wstring& url, CachedDownloader::Callback callback) = 0;
    virtual void CancelDownload(uint64_t id) = 0;

    // The message slot's first use loads its shown ids and schedules its first fetch.
    virtual void StartMessageSlot() = 0;
    // The advert model; its first use schedules its one fetch.
    virtual Tarnvex::AdvertModel& Adverts() = 0;

    // The close button quits instead of hiding the window to the tray.
    virtual bool QuitWhenClose() = 0;

    // The game list models behind the home page.
    virtual HomePageModels& HomeModels() { return HomePageModels::Program(); }
};
