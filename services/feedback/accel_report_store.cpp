/*
 * Records, per local date, which game ids have had their rating popup, in an encrypted JSON file.
 * Load reads the file at most once and keeps its ids only when the file's date equals today.
 * IsShownToday and MarkShownToday each call Load first. MarkShownToday clears the ids of an
 * earlier day before adding one and saving, so the stored set never mixes days.
 */
#include "services/feedback/accel_report_store.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <ctime>
#include <optional>

#include <nlohmann/json.hpp>

#include "foundation/files/encrypted_data_file.h"
#include "foundation/json/bounded_json.h"
#include "foundation/task/main_thread.h"

namespace {

// Leading blanks and a sign are allowed and trailing text is ignored; no leading digit,
// or a value outside int, fails.
std::optional<int> parseId(const std::string& text) {
    const char* begin = text.c_str();
    char* end = nullptr;
    // errno is cleared first because strtol sets it only on failure, so an earlier ERANGE would
    // otherwise reject a good id.
    errno = 0;
    const long value = std::strtol(begin, &end, 10);
    if (end == begin || errno == ERANGE || value < INT_MIN || value > INT_MAX) return std::nullopt;
    return static_cast<int>(value);
}

}  // namespace

AccelReportStore& AccelReportStore::GetInstance() {
    static AccelReportStore store;
    return store;
}

std::string AccelReportStore::LocalDate() {
    const std::time_t now = std::time(nullptr);
    std::tm local = {};
    localtime_s(&local, &now);
    char text[16] = {};
    // The 16-byte buffer holds the ten characters of the date plus its terminator.
    std::strftime(text, sizeof(text), "%Y-%m-%d", &local);
    return text;
}

AccelReportStore::AccelReportStore(DateSource today) : today_(std::move(today)) {}

std::string AccelReportStore::TodayString() const {
    return today_();
}

void AccelReportStore::Load() {
    CHECK_ON_MAIN_THREAD();
    // loaded_ is set before the read, so a missing or unreadable file is not tried again on later
    // calls.
    if (loaded_) return;
    loaded_ = true;
    std::string text;
    if (!EncryptedDataFile::Load(kFileName, text, nullptr)) return;
    const nlohmann::json root = utility::parseBoundedJsonOrDiscarded(text);
    if (!root.is_object()) return;
    const auto date = root.find("date");
    const std::string today = TodayString();
    // A file from another day leaves date_ and ids_ empty, which the other methods treat as
    // nothing shown.
    if (date == root.end() || !date->is_string() || date->get<std::string>() != today) return;
    std::set<int> ids;
    const auto list = root.find("ids");
    if (list != root.end() && list->is_array()) {
        for (const nlohmann::json& element : *list) {
            // A single element that is not a string or not a number discards the whole list, not
            // just that element.
            if (!element.is_string()) return;
            const std::optional<int> id = parseId(element.get<std::string>());
            if (!id) return;
            ids.insert(*id);
        }
    }
    date_ = today;
    ids_ = std::move(ids);
}

void AccelReportStore::Save() {
    CHECK_ON_MAIN_THREAD();
    nlohmann::json ids = nlohmann::json::array();
    for (const int id : ids_)
        ids.push_back(std::to_string(id));
    const nlohmann::json root = {{"date", TodayString()}, {"ids", std::move(ids)}};
    EncryptedDataFile::Save(kFileName, root.dump(4), false);
}

bool AccelReportStore::IsShownToday(int id) {
    Load();
    // The date is compared again because the process may run past midnight after the file was
    // read.
    return !date_.empty() && date_ == TodayString() && ids_.count(id) != 0;
}

void AccelReportStore::MarkShownToday(int id) {
    Load();
    const std::string today = TodayString();
    if (date_ != today) ids_.clear();
    ids_.insert(id);
    date_ = today;
    Save();
}
