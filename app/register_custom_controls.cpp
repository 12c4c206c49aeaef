/*
 * Makes the layout element name KvWebView build a new web view control.
 */
#include "app/register_custom_controls.h"

#include "toolkit/core/custom_control_factory.h"
#include "web/kv_web_view.h"

void RegisterCustomControls() {
    RegisterCustomControl(L"KvWebView", [] { return static_cast<Weft::CControlUI*>(new WeftEx::KvWebView()); });
}
