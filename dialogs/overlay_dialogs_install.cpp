#include "dialogs/overlay_dialogs_install.h"

#include "dialogs/node_selection_dialog.h"
#include "dialogs/real_name_auth_dialog.h"
#include "dialogs/stop_accel_overlay.h"
#include "library/library_services.h"
#include "services/feedback/feedback_model.h"

namespace {

class OverlayActivationDialogs : public Tarnvex::ActivationDialogs {
public:
    void ShowNodeSelection(const GameInfo& game,
                           const RegionEntry& initial,
                           std::function<void(bool confirmed, const RegionEntry& region)> callback) override {
        NodeSelectionDialog::Show(acceleration(), std::move(callback), game, initial);
    }
    void ShowRealNameAuth() override { RealNameAuthDialog::Show(nullptr); }
    void ShowStopAccelOverlay(tarnvex::AccelError reason,
                              const std::wstring& text,
                              std::function<void()> continuation) override {
        StopAccelOverlay::Show(acceleration(), reason, text, std::move(continuation));
    }
    void SubmitFeedback(const FeedbackRecord& record) override { FeedbackModel::submitFeedbackAsync(record, nullptr); }

private:
    // The registered model, read at each use so that a test may put a fake in its place.
    static GameAcceleration& acceleration() { return *Tarnvex::LibraryServices::Registered().acceleration; }
};

}  // namespace

void InstallOverlayDialogs() {
    // Lives until the process ends, as the models that call it do.
    static OverlayActivationDialogs* const dialogs = new OverlayActivationDialogs;
    Tarnvex::LibraryServices::Registered().dialogs = dialogs;
}
