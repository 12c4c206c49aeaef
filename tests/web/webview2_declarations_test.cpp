/*
 * Checks the program's own WebView2 COM declarations against the runtime's binary contract: the
 * vtable slot of each method it calls and the identifier of each interface it queries. The other
 * tests cover the local pieces that sit on those declarations: the handler wrapper built by
 * makeHandler, the EnvironmentOptions object, and the library-backed loader when no runtime can be
 * found. Each test builds its own objects, so no state is shared and the tests may run in any
 * order.
 */
#include <cstdint>
#include <cstring>
#include <string>

#include <gtest/gtest.h>

#include "tests/support/temp_folder.h"
#include "web/webview2/com_handler.h"
#include "web/webview2/environment_options.h"
#include "web/webview2/webview2_loader.h"

namespace {

using Microsoft::WRL::ComPtr;

// GCC's value of a pointer to a virtual member: 1 + the byte offset of its vtable slot.
template <typename Member>
size_t slotOf(Member member) {
    // A pointer to member function is two words under the Itanium C++ ABI: the code pointer or 1 +
    // vtable offset, then a this-adjustment. Only the first word is read.
    static_assert(sizeof(Member) == 2 * sizeof(void*));
    std::uintptr_t raw[2];
    std::memcpy(raw, &member, sizeof raw);
    // With 8-byte pointers, slot 5 sits at byte offset 40, is stored as 41, and (41 - 1) / 8 gives
    // back 5.
    return (raw[0] - 1) / sizeof(void*);
}

// The method string labels a failing expectation; actual comes from the compiled declaration,
// documented from the published member order.
struct SlotCase {
    const char* method;
    size_t actual;
    size_t documented;
};

// Stringizing and literal concatenation turn SLOT(ICoreWebView2, Navigate, 5) into the label
// "ICoreWebView2" "::" "Navigate".
#define SLOT(Interface, Method, index)                             \
    SlotCase {                                                     \
#Interface "::" #Method, slotOf(&Interface::Method), index \
    }

// Slots from the reference's member order; IUnknown holds 0 to 2.
TEST(WebView2Declarations, EveryCalledMethodSitsInItsDocumentedSlot) {
    // A derived interface shares its base's vtable and counts on from it, so
    // ICoreWebView2Controller3's put_RasterizationScale lands at 29, beyond the base controller's
    // get_CoreWebView2 at 25.
    const SlotCase cases[] = {
        SLOT(ICoreWebView2EnvironmentOptions, get_AdditionalBrowserArguments, 3),
        SLOT(ICoreWebView2EnvironmentOptions, put_AdditionalBrowserArguments, 4),
        SLOT(ICoreWebView2EnvironmentOptions, get_TargetCompatibleBrowserVersion, 7),
        SLOT(ICoreWebView2EnvironmentOptions, put_AllowSingleSignOnUsingOSPrimaryAccount, 10),
        SLOT(ICoreWebView2Environment, CreateCoreWebView2Controller, 3),
        SLOT(ICoreWebView2Environment, CreateWebResourceResponse, 4),
        SLOT(ICoreWebView2Controller, put_IsVisible, 4),
        SLOT(ICoreWebView2Controller, put_Bounds, 6),
        SLOT(ICoreWebView2Controller, put_ZoomFactor, 8),
        SLOT(ICoreWebView2Controller, Close, 24),
        SLOT(ICoreWebView2Controller, get_CoreWebView2, 25),
        SLOT(ICoreWebView2Controller2, put_DefaultBackgroundColor, 27),
        SLOT(ICoreWebView2Controller3, put_RasterizationScale, 29),
        SLOT(ICoreWebView2Controller3, put_ShouldDetectMonitorScaleChanges, 31),
        SLOT(ICoreWebView2Controller3, put_BoundsMode, 35),
        SLOT(ICoreWebView2Controller4, put_AllowExternalDrop, 37),
        SLOT(ICoreWebView2Settings, put_IsScriptEnabled, 4),
        SLOT(ICoreWebView2Settings, put_IsWebMessageEnabled, 6),
        SLOT(ICoreWebView2Settings, put_AreDefaultScriptDialogsEnabled, 8),
        SLOT(ICoreWebView2Settings, put_IsStatusBarEnabled, 10),
        SLOT(ICoreWebView2Settings, put_AreDevToolsEnabled, 12),
        SLOT(ICoreWebView2Settings, put_AreDefaultContextMenusEnabled, 14),
        SLOT(ICoreWebView2Settings, put_IsZoomControlEnabled, 18),
        SLOT(ICoreWebView2Settings, put_IsBuiltInErrorPageEnabled, 20),
        SLOT(ICoreWebView2Settings3, put_AreBrowserAcceleratorKeysEnabled, 24),
        SLOT(ICoreWebView2, get_Settings, 3),
        SLOT(ICoreWebView2, Navigate, 5),
        SLOT(ICoreWebView2, add_NavigationStarting, 7),
        SLOT(ICoreWebView2, add_NavigationCompleted, 15),
        SLOT(ICoreWebView2, add_FrameNavigationCompleted, 19),
        SLOT(ICoreWebView2, AddScriptToExecuteOnDocumentCreated, 27),
        SLOT(ICoreWebView2, PostWebMessageAsJson, 32),
        SLOT(ICoreWebView2, PostWebMessageAsString, 33),
        SLOT(ICoreWebView2, add_WebMessageReceived, 34),
        SLOT(ICoreWebView2, add_NewWindowRequested, 44),
        SLOT(ICoreWebView2, add_WebResourceRequested, 55),
        SLOT(ICoreWebView2, AddWebResourceRequestedFilter, 57),
        SLOT(ICoreWebView2, add_WindowCloseRequested, 59),
        SLOT(ICoreWebView2_22, AddWebResourceRequestedFilterWithRequestSourceKinds, 123),
        SLOT(ICoreWebView2NavigationStartingEventArgs, get_Uri, 3),
        SLOT(ICoreWebView2NavigationStartingEventArgs, put_Cancel, 8),
        SLOT(ICoreWebView2NavigationCompletedEventArgs, get_IsSuccess, 3),
        SLOT(ICoreWebView2WebMessageReceivedEventArgs, get_Source, 3),
        SLOT(ICoreWebView2WebMessageReceivedEventArgs, get_WebMessageAsJson, 4),
        SLOT(ICoreWebView2WebMessageReceivedEventArgs, TryGetWebMessageAsString, 5),
        SLOT(ICoreWebView2NewWindowRequestedEventArgs, get_Uri, 3),
        SLOT(ICoreWebView2NewWindowRequestedEventArgs, put_Handled, 6),
        SLOT(ICoreWebView2WebResourceRequestedEventArgs, get_Request, 3),
        SLOT(ICoreWebView2WebResourceRequestedEventArgs, put_Response, 5),
        SLOT(ICoreWebView2WebResourceRequestedEventArgs, GetDeferral, 6),
        SLOT(ICoreWebView2WebResourceRequest, get_Uri, 3),
        SLOT(ICoreWebView2WebResourceRequest, get_Method, 5),
        SLOT(ICoreWebView2WebResourceResponse, put_StatusCode, 7),
        SLOT(ICoreWebView2Deferral, Complete, 3),
        SLOT(ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler, Invoke, 3),
        SLOT(ICoreWebView2WebResourceRequestedEventHandler, Invoke, 3),
    };
    // EXPECT rather than ASSERT, so one run reports every slot that moved instead of stopping at
    // the first.
    for (const SlotCase& c : cases)
        EXPECT_EQ(c.actual, c.documented) << c.method;
}

// __uuidof reads the identifier attached to each declaration, which the runtime matches in
// QueryInterface. Comparing its printed form against the published text gives a readable failure.
TEST(WebView2Declarations, InterfaceIdentifiersAreThePublishedOnes) {
    struct IidCase {
        const char* name;
        IID iid;
        const wchar_t* published;
    };
    const IidCase cases[] = {
        {"Environment", __uuidof(ICoreWebView2Environment), L"{B96D755E-0319-4E92-A296-23436F46A1FC}"},
        {"EnvironmentOptions", __uuidof(ICoreWebView2EnvironmentOptions), L"{2FDE08A8-1E9A-4766-8C05-95A9CEB9D1C5}"},
        {"Controller", __uuidof(ICoreWebView2Controller), L"{4D00C0D1-9434-4EB6-8078-8697A560334F}"},
        {"Controller2", __uuidof(ICoreWebView2Controller2), L"{C979903E-D4CA-4228-92EB-47EE3FA96EAB}"},
        {"Controller3", __uuidof(ICoreWebView2Controller3), L"{F9614724-5D2B-41DC-AEF7-73D62B51543B}"},
        {"Controller4", __uuidof(ICoreWebView2Controller4), L"{97D418D5-A426-4E49-A151-E1A10F327D9E}"},
        {"CoreWebView2", __uuidof(ICoreWebView2), L"{76ECEACB-0462-4D94-AC83-423A6793775E}"},
        {"CoreWebView2_22", __uuidof(ICoreWebView2_22), L"{DB75DFC7-A857-4632-A398-6969DDE26C0A}"},
        {"Settings", __uuidof(ICoreWebView2Settings), L"{E562E4F0-D7FA-43AC-8D71-C05150499F00}"},
        {"Settings3", __uuidof(ICoreWebView2Settings3), L"{FDB5AB74-AF33-4854-84F0-0A631DEB5EBA}"},
        {"EnvironmentCompleted", __uuidof(ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler),
         L"{4E8A3389-C9D8-4BD2-B6B5-124FEE6CC14D}"},
        {"ControllerCompleted", __uuidof(ICoreWebView2CreateCoreWebView2ControllerCompletedHandler),
         L"{6C4819F3-C9B7-4260-8127-C9F5BDE7F68C}"},
        {"NavigationStarting", __uuidof(ICoreWebView2NavigationStartingEventHandler),
         L"{9ADBE429-F36D-432B-9DDC-F8881FBD76E3}"},
        {"WebMessageReceived", __uuidof(ICoreWebView2WebMessageReceivedEventHandler),
         L"{57213F19-00E6-49FA-8E07-898EA01ECBD2}"},
        {"WebResourceRequested", __uuidof(ICoreWebView2WebResourceRequestedEventHandler),
         L"{AB00B74C-15F1-4646-80E8-E76341D25D71}"},
    };
    for (const IidCase& c : cases) {
        // The braced form StringFromGUID2 writes is 38 characters plus the terminator, so 40
        // leaves room. The call returns 0 when the buffer is too small, which the ASSERT catches
        // before comparing.
        wchar_t text[40] = {};
        ASSERT_GT(::StringFromGUID2(c.iid, text, 40), 0);
        EXPECT_STREQ(text, c.published) << c.name;
    }
}

// The weak_ptr watches an int owned only by the lambda's capture, so its expiry shows the moment
// the handler object, and the lambda with it, is destroyed.
TEST(WebView2Handler, ForwardsInvokeAnswersItsInterfaceAndDiesWithItsLastReference) {
    int calls = 0;
    HRESULT seen = S_OK;
    auto alive = std::make_shared<int>(0);
    std::weak_ptr<int> watch = alive;
    auto handler = WeftEx::makeHandler<ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler>(
        [&, keep = std::move(alive)](HRESULT result, ICoreWebView2Environment*) {
            ++calls;
            seen = result;
            return S_OK;
        });
    // Invoke passes its HRESULT and pointer straight to the lambda and returns the lambda's own
    // result, here S_OK even for E_ABORT.
    EXPECT_EQ(handler->Invoke(E_ABORT, nullptr), S_OK);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(seen, E_ABORT);

    // QueryInterface answers IUnknown but gives E_NOINTERFACE for an unrelated handler interface,
    // even one of the same handler shape.
    ComPtr<IUnknown> unknown;
    EXPECT_EQ(handler.As(&unknown), S_OK);
    ComPtr<ICoreWebView2NavigationStartingEventHandler> other;
    EXPECT_EQ(handler.As(&other), E_NOINTERFACE);

    // The IUnknown reference from As adds a count, so dropping it must leave the object alive.
    // Only the final Reset releases the last reference.
    unknown.Reset();
    EXPECT_FALSE(watch.expired());
    handler.Reset();
    EXPECT_TRUE(watch.expired());
}

// The getters hand back strings the caller frees with CoTaskMemFree. The read lambda copies the
// string first, and turns a null result into "<null>" so that null cannot pass for an empty
// string.
TEST(WebView2EnvironmentOptions, StartsAtTheTargetVersionAndKeepsWhatIsSet) {
    ComPtr<ICoreWebView2EnvironmentOptions> options = utility::makeComObject<WeftEx::EnvironmentOptions>();
    auto read = [&](HRESULT (STDMETHODCALLTYPE ICoreWebView2EnvironmentOptions::*getter)(LPWSTR*)) {
        LPWSTR value = nullptr;
        EXPECT_EQ(((*options.Get()).*getter)(&value), S_OK);
        std::wstring text = value != nullptr ? value : L"<null>";
        ::CoTaskMemFree(value);
        return text;
    };
    // A fresh options object reports this fixed target version and an empty argument string, not
    // null.
    EXPECT_EQ(read(&ICoreWebView2EnvironmentOptions::get_TargetCompatibleBrowserVersion), L"142.0.3595.46");
    EXPECT_EQ(read(&ICoreWebView2EnvironmentOptions::get_AdditionalBrowserArguments), L"");

    EXPECT_EQ(options->put_AdditionalBrowserArguments(L"--disable-sync --disable-translate"), S_OK);
    // Setting the language to null is accepted and reads back as an empty string.
    EXPECT_EQ(options->put_Language(nullptr), S_OK);
    EXPECT_EQ(read(&ICoreWebView2EnvironmentOptions::get_AdditionalBrowserArguments),
              L"--disable-sync --disable-translate");
    EXPECT_EQ(read(&ICoreWebView2EnvironmentOptions::get_Language), L"");
    // A null out-parameter gives E_POINTER rather than a write through it.
    EXPECT_EQ(options->get_AdditionalBrowserArguments(nullptr), E_POINTER);

    ComPtr<ICoreWebView2Environment> wrong;
    // The options object answers none of the environment's interfaces.
    EXPECT_EQ(options.As(&wrong), E_NOINTERFACE);
}

// A missing file, or a library without the loader's functions, is a missing runtime.
TEST(WebView2Loader, AMissingLibraryOrFunctionAnswersFileNotFound) {
    // Two ways to fail: a loader file in a fresh temp folder that does not exist, and version.dll
    // from the system directory, which loads but exports none of the loader's functions.
    tarnvex::test::TempFolder folder;
    wchar_t system[MAX_PATH] = {};
    // GetSystemDirectoryW returns 0 on failure, which would leave an unusable path.
    ASSERT_GT(::GetSystemDirectoryW(system, MAX_PATH), 0u);
    const std::wstring paths[] = {folder.file(L"WebView2Loader.dll"), std::wstring(system) + L"\\version.dll"};
    for (const std::wstring& path : paths) {
        auto loader = WeftEx::makeLibraryWebView2Loader(path);
        LPWSTR version = nullptr;
        // A failed lookup must also leave the out-string null, so callers never free garbage.
        EXPECT_EQ(loader->GetAvailableBrowserVersionString(nullptr, &version), WeftEx::kWebView2Missing);
        EXPECT_EQ(version, nullptr);
        // Even with all-null arguments the loader reports the missing runtime before touching any
        // of them.
        EXPECT_EQ(loader->CreateEnvironmentWithOptions(nullptr, nullptr, nullptr, nullptr), WeftEx::kWebView2Missing);
    }
    // The missing-runtime code is the HRESULT form of the Win32 ERROR_FILE_NOT_FOUND.
    EXPECT_EQ(WeftEx::kWebView2Missing, static_cast<HRESULT>(0x80070002));
}

}  // namespace
