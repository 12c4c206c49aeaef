#pragma once

#include <windows.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "accel/games/game_start_type_cache.h"
#include "api/records/game_record.h"

namespace Weft {
class CControlUI;
}

// One way to start the game.
struct PlatformItem {
    // The platform's number; 0 for the entry set by hand.
    int32_t platformId = 0;
    // A platform link, or the file the user chose.
    std::wstring launchPath;
    bool isManual = false;
};

struct PlatformSelectionResult {
    int32_t gameId = 0;
    // 0 and empty unless confirmed.
    int32_t platformId = 0;
    std::wstring launchPath;
    bool confirmed = false;
};

// Lets the user choose how the game is started: through an installed platform that the
// game's record names, or through a program file chosen by hand. The choice is kept in
// the start-type cache and handed to the caller. UI thread only.
class PlatformSelectionDialog : public std::enable_shared_from_this<PlatformSelectionDialog> {
public:
    using Callback = std::function<void(const PlatformSelectionResult& result)>;
    // Asks the user for a file, owned by the window; an empty answer is a cancel. It
    // may run a message loop of its own.
    using FileChooser = std::function<std::wstring(HWND owner)>;

    struct Validation {
        bool ok = false;
        bool changed = false;
    };

    // The callback runs once when the dialog closes; never when its skin cannot be built.
    static void Show(Callback callback, const korvane::GameListPcVo& game);
    // Empty puts the system's file-open dialog back.
    static void SetFileChooser(FileChooser chooser);

    // One entry per installed platform that may start the game, in the record's order,
    // then always the entry set by hand (with the saved file when the saved start type
    // is one).
    static std::vector<PlatformItem> BuildPlatformItems(const korvane::GameListPcVo& game,
                                                        const std::vector<int32_t>& installed,
                                                        bool hasSaved,
                                                        const GameStartType& saved);
    // A file name's extension, from its last "." and lower-cased, is ".exe", ".url" or ".lnk".
    static bool HasLaunchExtension(const std::wstring& path);

    explicit PlatformSelectionDialog(const korvane::GameListPcVo& game);
    PlatformSelectionDialog(const PlatformSelectionDialog&) = delete;
    PlatformSelectionDialog& operator=(const PlatformSelectionDialog&) = delete;

    // ok: a usable choice; changed: it differs from the saved start type.
    Validation ValidateSelection(int index,
                                 const std::wstring& path,
                                 bool pathOk,
                                 bool hasSaved,
                                 const GameStartType& saved) const;

private:
    void SelectInitial();
    void Select(int index);
    void BuildButtons();
    void UpdatePathArea();
    void Resize();
    Weft::CControlUI* Find(const wchar_t* name) const;
    bool OnClose(void* param);
    bool OnConfirm(void* param);
    bool OnChoosePath(void* param);
    bool OnPlatform(void* param);

    korvane::GameListPcVo game_;
    std::vector<PlatformItem> items_;
    GameStartType saved_;
    bool hasSaved_ = false;
    int32_t selectedPlatform_ = 0;
    std::wstring selectedPath_;
    int selectedIndex_ = -1;
    bool accepted_ = false;
    bool pathOk_ = true;
    bool picking_ = false;
    Weft::CControlUI* dialog_ = nullptr;
};
