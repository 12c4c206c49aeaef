/*
 * Swaps the archive's mymessage.xml for a fixed message-centre skin for as long as one object
 * lives, then puts the shipped bytes back. The constructor saves the shipped file before replacing
 * it, and the destructor restores it, so instances must not overlap.
 */
#pragma once
// The message centre's skin with both optional buttons, the mark-all one first, in place
// of the shipped one while it lives.

#include <cstdlib>
#include <string>

#include "toolkit/core/skin/skin_resources.h"

namespace webview_test {

class MessageSkinWithButtons {
public:
    // The shipped bytes are copied into shipped_ and the buffer is released with std::free, so the
    // restore does not depend on that buffer.
    MessageSkinWithButtons() {
        size_t size = 0;
        void* bytes = Weft::ReadResourceFile(kName, &size);
        shipped_.assign(static_cast<const char*>(bytes), size);
        std::free(bytes);
        const std::string skin =
            "<?xml version=\"1.0\" encoding=\"utf-8\"?><Window size=\"520,420\">"
            "<VerticalLayout width=\"520\" height=\"420\" bkcolor=\"#FF1E2127\">"
            "<HorizontalLayout height=\"30\"><Button name=\"make_all_read_btn\" width=\"100\" bkcolor=\"#FF16D998\" />"
            "<Control /><Button name=\"close_mymessage\" width=\"30\" bkcolor=\"#FF2B2E34\" /></HorizontalLayout>"
            "<KvWebView name=\"webview_message\" /></VerticalLayout></Window>";
        Weft::AddArchiveFile(kName, skin.data(), skin.size());
    }
    // Restores whatever was read at construction, even if another test changed the entry
    // meanwhile.
    ~MessageSkinWithButtons() { Weft::AddArchiveFile(kName, shipped_.data(), shipped_.size()); }
    // Copying would restore the same bytes twice, so copies are forbidden.
    MessageSkinWithButtons(const MessageSkinWithButtons&) = delete;
    MessageSkinWithButtons& operator=(const MessageSkinWithButtons&) = delete;

private:
    static constexpr wchar_t kName[] = L"mymessage.xml";
    std::string shipped_;
};

}  // namespace webview_test
