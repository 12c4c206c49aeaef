#include "toolkit/core/skin/layout_templates.h"

#include <stdlib.h>

#include <map>
#include <string>

#include "foundation/task/main_thread.h"
#include "toolkit/core/skin/skin_resources.h"

namespace Weft {

namespace {

struct Template {
    // What the document was parsed from: the freshness check compares the file with it.
    std::string source;
    std::shared_ptr<CXmlMarkup> markup;
};

std::map<std::wstring, Template>& Templates() {
    // Destroyed at exit: plain data of the UI thread.
    static std::map<std::wstring, Template> templates;
    return templates;
}

}  // namespace

std::shared_ptr<CXmlMarkup> FindLayoutTemplate(const wchar_t* file) {
    CHECK_ON_MAIN_THREAD();
    if (file == nullptr || *file == L'\0') return nullptr;
    auto& templates = Templates();
    size_t size = 0;
    void* bytes = ReadResourceFile(file, &size);
    if (bytes == nullptr) {
        templates.erase(file);
        return nullptr;
    }
    std::string source(static_cast<const char*>(bytes), size);
    free(bytes);
    const auto found = templates.find(file);
    if (found != templates.end() && found->second.source == source) return found->second.markup;
    auto markup = std::make_shared<CXmlMarkup>();
    if (!markup->LoadFromBytes(source.data(), source.size(), CXmlMarkup::kUtf8)) {
        templates.erase(file);
        return nullptr;
    }
    templates[file] = Template{std::move(source), markup};
    return markup;
}

}  // namespace Weft
