#include "tests/support/fakes/shell_execute_calls.h"

#include <algorithm>
#include <cwchar>
#include <utility>

#include "foundation/win/shell_execute.h"

namespace tarnvex::test {

namespace {

std::wstring shown(const wchar_t* text) {
    return text == nullptr ? L"(null)" : text;
}

template <typename Answer>
Answer answerInTurn(const std::vector<Answer>& answers, size_t& calls, Answer failure) {
    const size_t call = calls++;
    if (answers.empty()) return failure;
    return answers[std::min(call, answers.size() - 1)];
}

}  // namespace

RecordedShellExecutes::RecordedShellExecutes(std::vector<BOOL> executeExAnswers, std::vector<INT_PTR> executeAnswers)
    : executeExAnswers_(std::move(executeExAnswers)), executeAnswers_(std::move(executeAnswers)) {
    registration_ = utility::setScoped(
        &utility::setShellExecuteCalls,
        utility::ShellExecuteCalls{
            [this](SHELLEXECUTEINFOW* info) {
                wchar_t mask[16];
                swprintf(mask, 16, L"0x%lx", static_cast<unsigned long>(info->fMask));
                asked_.push_back(L"ShellExecuteExW mask=" + std::wstring(mask) + L" verb=" + shown(info->lpVerb) +
                                 L" file=" + shown(info->lpFile) + L" parameters=" + shown(info->lpParameters) +
                                 L" show=" + std::to_wstring(info->nShow));
                const BOOL answer = answerInTurn<BOOL>(executeExAnswers_, executeExCalls_, FALSE);
                if (!answer) ::SetLastError(ERROR_FILE_NOT_FOUND);
                return answer;
            },
            [this](const wchar_t* verb, const wchar_t* file, const wchar_t* parameters, int show) {
                asked_.push_back(L"ShellExecuteW verb=" + shown(verb) + L" file=" + shown(file) + L" parameters=" +
                                 shown(parameters) + L" show=" + std::to_wstring(show));
                return reinterpret_cast<HINSTANCE>(answerInTurn<INT_PTR>(executeAnswers_, executeCalls_, SE_ERR_FNF));
            }});
}

}  // namespace tarnvex::test
