#pragma once

#include <functional>
#include <string>

#include "web/overlay_web_dialog.h"

// Any page, by its whole address, in a dialog of the overlay stack: the pages adverts point
// at. Nothing is mounted; only the service's own web host gets the configuration and may
// close the dialog. UI thread only.
class EmbeddingWebDialog : public OverlayWebDialog {
public:
    // onClosed (may be empty) runs once when the dialog closes, however; it is dropped
    // uncalled when nothing could be shown.
    static void Show(std::function<void()> onClosed, const std::wstring& url);
};
