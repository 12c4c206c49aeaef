/*
 * Implements MainFrameServices by forwarding every call to a process-wide singleton: the user info
 * model, the update manager, the acceleration model, the cached downloader, the message slot and
 * advert models, the settings, and the application model's shortcut manager. ProgramServices keeps
 * no state, so every instance CreateDefault makes reaches the same models. Listeners are
 * registered under a name the caller chooses, and the matching Remove call with that same name
 * takes them out again. The acceleration end listener is registered twice under one name and
 * removed from both lists.
 */
#include "app/main_frame_services.h"

#include "adverts/msg_slot_model.h"
#include "app/vostrel_model.h"
#include "dialogs/setting_model.h"
#include "discovery/shortcut_manager.h"

namespace {

class ProgramServices final : public MainFrameServices {
public:
    // The manager pointer is read again on each call. While it is null, before the model's Start
    // or after its Stop, the answer is nullopt rather than 0, so callers can tell "no manager"
    // from an empty one.
    std::optional<size_t> RecordedShortcutCount() override {
        ShortcutManager* shortcuts = VostrelModel::GetInstance().GetShortcutManager();
        if (shortcuts == nullptr) return std::nullopt;
        return shortcuts->GetAll().size();
    }

    UserInfo GetCurrentUser() override { return users().GetCurrentUser(); }
    void AddLoginListener(const std::wstring& name, Tarnvex::UserInfoModel::LoginListener listener) override {
        users().AddListener(name, std::move(listener));
    }
    void AddAccountListener(const std::wstring& name, Tarnvex::UserInfoModel::AccountListener listener) override {
        users().AddAccountListener(name, std::move(listener));
    }
    void AddUserInfoListener(const std::wstring& name, Tarnvex::UserInfoModel::UserInfoListener listener) override {
        users().AddUserInfoListener(name, std::move(listener));
    }
    void AddLoginRequiredListener(const std::wstring& name,
                                  Tarnvex::UserInfoModel::LoginRequiredListener listener) override {
        users().AddLoginRequiredListener(name, std::move(listener));
    }
    void RemoveUserListeners(const std::wstring& name) override {
        users().RemoveListener(name);
        users().RemoveAccountListener(name);
        users().RemoveUserInfoListener(name);
        users().RemoveLoginRequiredListener(name);
    }

    void AddUpdateListener(const std::wstring& name, UpdateManager::Listener listener) override {
        UpdateManager::GetInstance().RegisterCallback(name, std::move(listener));
    }
    void RemoveUpdateListener(const std::wstring& name) override {
        UpdateManager::GetInstance().UnregisterCallback(name);
    }

    bool IsAccelerating() override { return GameAccelerationModel::GetInstance().IsBusy(); }
    void AddAccelerationEndListener(const std::wstring& name, std::function<void()> listener) override {
        GameAccelerationModel& model = GameAccelerationModel::GetInstance();
        // The one listener is copied into a stopped handler and a start-failed handler, both of
        // which drop the event's details. It therefore runs once per stop and once per failed
        // start.
        model.AddStoppedListener(name, [listener](const GameInfo&, tarnvex::AccelError, const std::wstring&, uint64_t,
                                                  const AvgNetStats&) { listener(); });
        model.AddStartFailedListener(
            name, [listener](const GameInfo&, tarnvex::AccelError, const std::wstring&) { listener(); });
    }
    void RemoveAccelerationEndListener(const std::wstring& name) override {
        GameAccelerationModel& model = GameAccelerationModel::GetInstance();
        model.RemoveStoppedListener(name);
        model.RemoveStartFailedListener(name);
    }

    uint64_t StartDownload(const std::wstring& url, CachedDownloader::Callback callback) override {
        return CachedDownloader::Instance().StartDownload(url, std::move(callback));
    }
    void CancelDownload(uint64_t id) override { CachedDownloader::Instance().Cancel(id); }

    // GetInstance is called only for its first-use side effect; the returned reference is
    // discarded.
    void StartMessageSlot() override { Tarnvex::MsgSlotModel::GetInstance(); }
    Tarnvex::AdvertModel& Adverts() override { return Tarnvex::AdvertModel::GetInstance(); }

    bool QuitWhenClose() override { return SettingModel::GetInstance().GetSettings().quitWhenClose; }

private:
    static Tarnvex::UserInfoModel& users() { return Tarnvex::UserInfoModel::GetInstance(); }
};

}  // namespace

std::unique_ptr<MainFrameServices> MainFrameServices::CreateDefault() {
    return std::make_unique<ProgramServices>();
}
