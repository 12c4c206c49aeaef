#pragma once

#include <functional>
#include <set>
#include <string>

// Which games' rating popup was shown today, kept in "accel_report.data" so that a game
// is asked about at most once a day. The file is read once per process; a file of
// another day, or one that cannot be read whole, counts as empty. UI thread only.
class AccelReportStore {
public:
    static constexpr wchar_t kFileName[] = L"accel_report.data";

    // The local date as "%Y-%m-%d".
    using DateSource = std::function<std::string()>;

    // The program's store on the local clock. It lives until the process ends by design:
    // the main window's stop listener reaches it at any time.
    static AccelReportStore& GetInstance();
    static std::string LocalDate();

    explicit AccelReportStore(DateSource today = LocalDate);

    // Only the first call reads the file.
    void Load();
    // Failures are not reported: at worst the popup comes again that day.
    void Save();
    std::string TodayString() const;
    bool IsShownToday(int id);
    void MarkShownToday(int id);

private:
    DateSource today_;
    bool loaded_ = false;
    std::string date_;
    std::set<int> ids_;
};
