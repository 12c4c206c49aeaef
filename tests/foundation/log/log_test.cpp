/*
 * Tests the ulog writer end to end against a file in a temporary folder. It covers the exact line
 * layout, the function name cut from the pretty signature, whether an existing file is emptied or
 * appended to, hard-linked files, trimming at the size limit, and repeated or out-of-order init
 * and shutdown. Each test calls init, prints, and reads the file through Written, which shuts the
 * log down before reading. The fixture's destructor shuts down again, so a test that stops early
 * leaves no log open for the next one.
 */
#include "foundation/log/log.h"

#include <windows.h>

#include <regex>
#include <string>

#include <gtest/gtest.h>

#include "foundation/files/app_paths.h"
#include "tests/support/scoped_main_thread.h"
#include "tests/support/temp_folder.h"

namespace {

using tarnvex::test::ReadFileBytes;
using tarnvex::test::ScopedMainThread;
using tarnvex::test::TempFolder;
using tarnvex::test::WriteFileBytes;

class LogFile : public ::testing::Test {
protected:
    ~LogFile() override { utility::ulog::shutdown(); }
    std::wstring Path() const { return folder.file(L"test.log"); }
    std::string Written() {
        utility::ulog::shutdown();
        return ReadFileBytes(Path());
    }

    ScopedMainThread mainThread;
    TempFolder folder;
};

TEST_F(LogFile, LineHasTheExactPrefixAndUtf8Text) {
    utility::ulog::init(Path());
    // Mixes %s with a wide argument, %hs and %S with narrow ones, and non-ASCII text, so the regex
    // checks both conversions and the UTF-8 output.
    utility::ulog::print("CUtilityImpl::postTask", 444, L"hello %s %hs %S %d \u52a0\u901f \u00fc", L"wide", "narrow",
                         "also-narrow", 5);
    std::string text = Written();
    // The layout is: two two-digit fields joined by a dash, tab, time with milliseconds, tab, a
    // number of at least four digits, tab, function name, tab, the line number in parentheses and
    // a colon, then the text and CRLF.
    std::regex line(
        "\\d\\d-\\d\\d\\t\\d\\d:\\d\\d:\\d\\d\\.\\d{3}\\t\\d{4,}\\tCUtilityImpl::postTask\\t\\(444\\):"
        "hello wide narrow also-narrow 5 \xe5\x8a\xa0\xe9\x80\x9f \xc3\xbc\\r\\n");
    EXPECT_TRUE(std::regex_match(text, line)) << text;
}

namespace widgets {
struct Widget {
    static void Method() { ULOG(L"from a method"); }
};
}  // namespace widgets

TEST_F(LogFile, MacroPassesTheQualifiedFunctionName) {
    utility::ulog::init(Path());
    widgets::Widget::Method();
    // ULOG must pass the fully qualified name, including the anonymous and nested namespaces,
    // between tabs.
    EXPECT_NE(Written().find("\t{anonymous}::widgets::Widget::Method\t("), std::string::npos);
}

struct NameCase {
    const char* pretty;
    const char* name;
};

class QualifiedName : public ::testing::TestWithParam<NameCase> {};

TEST_P(QualifiedName, IsCutFromThePrettySignature) {
    std::string_view pretty = GetParam().pretty;
    // The span indexes into pretty. The cases show that the return type, parameters, qualifiers,
    // template bindings and lambda suffixes are dropped, while operator symbols such as () and <
    // are kept. A name that only starts with operator, such as operatorName, is handled as an
    // ordinary name.
    auto span = utility::ulog::detail::qualifiedNameSpan(pretty);
    EXPECT_EQ(pretty.substr(span.begin, span.end - span.begin), GetParam().name);
}

INSTANTIATE_TEST_SUITE_P(
    Signatures,
    QualifiedName,
    ::testing::Values(NameCase{"void CUtilityImpl::postTask(const void*, Runable*)", "CUtilityImpl::postTask"},
                      NameCase{"static CUtilityImpl* CUtilityImpl::Instance()", "CUtilityImpl::Instance"},
                      NameCase{"utility::NamedPipeIpc::NamedPipeIpc()", "utility::NamedPipeIpc::NamedPipeIpc"},
                      NameCase{"std::function<void()> a::make(int)", "a::make"},
                      NameCase{"void Weft::Array<T>::Add(T) [with T = int]", "Weft::Array<T>::Add"},
                      NameCase{"utility::_PostToMainThead(Runable*)::<lambda()>", "utility::_PostToMainThead"},
                      NameCase{"bool Key::operator()(int) const", "Key::operator()"},
                      NameCase{"bool Key::operator<(const Key&) const", "Key::operator<"},
                      NameCase{"void Cooperator::operatorName(int)", "Cooperator::operatorName"},
                      NameCase{"int wmain()", "wmain"}));

TEST_F(LogFile, Utf16LogIsEmptiedOtherFilesAreAppendedTo) {
    // Eight bytes: a UTF-16 byte order mark followed by the word old in UTF-16LE. The explicit
    // length keeps the embedded zero bytes.
    WriteFileBytes(Path(), std::string("\xFF\xFE"
                                       "o\0l\0d\0",
                                       8));
    utility::ulog::init(Path());
    utility::ulog::print("f", 1, L"new");
    std::string text = Written();
    // A file that starts with the UTF-16 mark is emptied, so the mark is gone. The plain file in
    // the second half is kept, and new lines follow it.
    EXPECT_EQ(text.find("\xFF\xFE"), std::string::npos);
    EXPECT_NE(text.find("(1):new\r\n"), std::string::npos);

    WriteFileBytes(Path(), "previous\r\n");
    utility::ulog::init(Path());
    utility::ulog::print("f", 2, L"next");
    text = Written();
    // rfind at position 0 checks that the file still begins with the old text.
    EXPECT_EQ(text.rfind("previous\r\n", 0), 0u);
    EXPECT_NE(text.find("(2):next\r\n"), std::string::npos);
}

// The log lies in the user's data folder: a log file that is a second name of another file
// (a hard link) leads no line there.
TEST_F(LogFile, ALogFileWithASecondNameElsewhereIsLeftAlone) {
    const AppPaths::ScopedOverride data(folder.path());
    TempFolder elsewhere;
    const std::wstring victim = elsewhere.file(L"victim.txt");
    WriteFileBytes(victim, "somebody else's");
    // After this call, Path is a second name of victim, so any write through Path would change
    // victim's bytes.
    ASSERT_TRUE(::CreateHardLinkW(Path().c_str(), victim.c_str(), nullptr)) << ::GetLastError();
    utility::ulog::init(Path());
    utility::ulog::print("f", 1, L"line");
    utility::ulog::shutdown();
    EXPECT_EQ(ReadFileBytes(victim), "somebody else's");
}

TEST_F(LogFile, ReachingTheLimitCutsToTheLastKeepBytes) {
    // The file starts 10 bytes under the limit, so the first line pushes it over. The log is then
    // cut to the last kKeep bytes, 5 MiB, with the new line included.
    constexpr uint32_t kLimit = 20u * 1024 * 1024;
    constexpr uint32_t kKeep = 5u * 1024 * 1024;
    std::string big(kLimit - 10, 'a');
    // Every 4096th byte gets a letter cycling from A to Z, so a cut at the wrong offset shows up
    // in the comparison below.
    for (size_t i = 0; i < big.size(); i += 4096)
        big[i] = static_cast<char>('A' + (i / 4096) % 26);
    WriteFileBytes(Path(), big);
    utility::ulog::init(Path());
    utility::ulog::setSizeLimit(kLimit);
    utility::ulog::setTrimSize(kKeep);
    utility::ulog::print("f", 3, L"over the limit");
    std::string text = Written();
    ASSERT_EQ(text.size(), kKeep);
    EXPECT_EQ(text.substr(text.size() - 16), "over the limit\r\n");
    // The old content is letters only; the new line starts with the digits of its date.
    size_t oldPart = text.find_first_of("0123456789");
    ASSERT_NE(oldPart, std::string::npos);
    // The part before the new line must equal the last oldPart bytes of the old content, which
    // shows that the cut kept the file's tail.
    EXPECT_EQ(text.substr(0, oldPart), big.substr(big.size() - oldPart));
}

TEST_F(LogFile, KeepSizeLargerThanTheFileKeepsItWhole) {
    utility::ulog::init(Path());
    // The first line passes the 10-byte limit, but the keep size is larger than the file, so
    // nothing is cut and the line stays whole.
    utility::ulog::setSizeLimit(10);
    utility::ulog::setTrimSize(1000000);
    utility::ulog::print("f", 4, L"short");
    std::string text = Written();
    EXPECT_NE(text.find("(4):short\r\n"), std::string::npos);
}

TEST_F(LogFile, SecondInitAndEmptyPathChangeNothing) {
    // Init with an empty path opens nothing, so this line is lost. The first real init then wins,
    // and the later init naming other.log is ignored.
    utility::ulog::init(L"");
    utility::ulog::print("f", 5, L"discarded");
    utility::ulog::init(Path());
    utility::ulog::init(folder.file(L"other.log"));
    utility::ulog::print("f", 6, L"kept");
    std::string text = Written();
    EXPECT_EQ(text.find("discarded"), std::string::npos);
    EXPECT_NE(text.find("(6):kept"), std::string::npos);
    EXPECT_TRUE(ReadFileBytes(folder.file(L"other.log")).empty());
}

TEST_F(LogFile, AfterShutdownPrintingWritesNothing) {
    utility::ulog::init(Path());
    utility::ulog::print("f", 7, L"before");
    utility::ulog::shutdown();
    utility::ulog::print("f", 8, L"after");
    // Read directly, since shutdown has already run.
    std::string text = ReadFileBytes(Path());
    EXPECT_NE(text.find("before"), std::string::npos);
    EXPECT_EQ(text.find("after"), std::string::npos);
}

}  // namespace
