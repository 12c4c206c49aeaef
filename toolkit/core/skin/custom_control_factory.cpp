/*
 * Keeps one table, for the whole process, that maps lowered element names to creator functions.
 * RegisterCustomControl stores a creator under the lowered name. CreateCustomControl lowers the
 * name it is asked for and calls the creator it finds. CreateControlHelper passes the layout
 * builder's requests on to that lookup.
 */
#include "toolkit/core/skin/custom_control_factory.h"

#include <cwctype>
#include <map>
#include <string>

namespace {

using FactoryMap = std::map<std::wstring, CustomControlCreator>;

// Lives to the end of the process: layouts may be built until the last window goes.
FactoryMap& GetCustomControlFactoryMap() {
    static FactoryMap map;
    return map;
}

// Both storing and lookup lower the name, so "MyList" and "mylist" share one entry; towlower maps
// each unit on its own.
std::wstring Lowered(const wchar_t* name) {
    std::wstring lowered(name);
    for (wchar_t& c : lowered)
        c = static_cast<wchar_t>(std::towlower(c));
    return lowered;
}

}  // namespace

void RegisterCustomControl(const wchar_t* name, CustomControlCreator creator) {
    if (name == nullptr || creator == nullptr) return;
    GetCustomControlFactoryMap()[Lowered(name)] = creator;
}

Weft::CControlUI* CreateCustomControl(const wchar_t* name) {
    if (name == nullptr) return nullptr;
    const FactoryMap& map = GetCustomControlFactoryMap();
    const auto found = map.find(Lowered(name));
    return found != map.end() ? found->second() : nullptr;
}

Weft::CControlUI* CreateControlHelper::CreateControl(const wchar_t* className) {
    return CreateCustomControl(className);
}
