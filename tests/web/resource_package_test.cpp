/*
 * Checks that ResourcePackage mounts resource blobs under case-insensitive names and normalises
 * the paths it is asked for. It also checks that repeated mounts under one name merge, that bad
 * aliases are refused, and that the read-only IStreams it hands out read independently and outlive
 * the package. The last tests cover KvWebView's mapping of request URIs to package paths and of
 * extensions to content types. ReadAll and Served turn every lookup into one string, so each
 * expectation is a single comparison.
 */
#include "web/resource_package.h"

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "api/api_endpoints.h"
#include "foundation/strings/strings.h"
#include "web/kv_web_view.h"

namespace {

using Microsoft::WRL::ComPtr;
using WeftEx::KvWebView;
using WeftEx::ResourcePackage;

// Resource ids of the test archives. A serves "page a" and "script a", B serves "page b" and
// "only-b.txt", and kWebBundle is the bundle the program carries.
constexpr int kArchiveA = 401;
constexpr int kArchiveB = 402;
constexpr int kWebBundle = 301;
// 4 << 20 is 4,194,304 bytes, the size of big.bin in archive A. That is 64 times the 64 KiB buffer
// in ReadAll, so reading it takes many Read calls.
constexpr size_t kBigSize = 4u << 20;

// Reads from the stream's current position until Read fails or returns zero bytes. An 8-byte entry
// takes one read of 8 and then a read of 0, which ends the loop;
// EveryStreamReadsTheWholeFileFromTheStart relies on the position not being reset.
std::string ReadAll(IStream* stream) {
    std::string text;
    char buffer[65536];
    ULONG read = 0;
    while (SUCCEEDED(stream->Read(buffer, sizeof buffer, &read)) && read != 0)
        text.append(buffer, read);
    return text;
}

// What a package serves for a path of a name, or "<none>".
std::string Served(const ResourcePackage& package, const std::wstring& name, const std::wstring& path) {
    ComPtr<IStream> stream;
    if (!package.GetStream(name, path, stream)) return "<none>";
    return ReadAll(stream.Get());
}

TEST(ResourcePackage, NamesAndPathsAreComparedNormalised) {
    // NormalizePath lower-cases the path and turns '/' into '\'. Because lookups use the same
    // form, "Assets/App.js" and "assets\APP.js" find the same entry.
    EXPECT_EQ(ResourcePackage::NormalizePath(L"Assets/App.JS"), L"assets\\app.js");
    ResourcePackage package;
    ASSERT_TRUE(package.OpenFromResource(L"Pages.Example.TEST", kArchiveA));
    EXPECT_TRUE(package.Contains(L"pages.example.test"));
    EXPECT_EQ(Served(package, L"PAGES.example.test", L"assets\\APP.js"), "script a");
    EXPECT_EQ(Served(package, L"pages.example.test", L"Assets/App.js"), "script a");
    // Entry names may hold spaces and are looked up literally.
    EXPECT_EQ(Served(package, L"pages.example.test", L"a b.txt"), "blank");
    // Empty entries are not stored.
    EXPECT_EQ(Served(package, L"pages.example.test", L"empty.bin"), "<none>");
    // An unknown name, an empty name or an empty path gets nothing, not a default document.
    EXPECT_EQ(Served(package, L"other.test", L"index.html"), "<none>");
    EXPECT_EQ(Served(package, L"", L"index.html"), "<none>");
    EXPECT_EQ(Served(package, L"pages.example.test", L""), "<none>");
}

TEST(ResourcePackage, RefusesMissingInput) {
    ResourcePackage package;
    const char bytes[] = "not an archive";
    // Open refuses an empty name, null data and zero length before it looks at the bytes.
    EXPECT_FALSE(package.Open(L"", bytes, sizeof bytes));
    EXPECT_FALSE(package.Open(L"x", nullptr, 4));
    EXPECT_FALSE(package.Open(L"x", bytes, 0));
    EXPECT_FALSE(package.Contains(L"x"));
    // Even with a name and non-empty bytes, text that is not an archive mounts nothing, so the
    // package still has no entries.
    EXPECT_FALSE(package.Open(L"x", bytes, sizeof bytes));
    EXPECT_FALSE(package.HasEntries());
    // No resource has id 999, so OpenFromResource fails and leaves no mount behind.
    EXPECT_FALSE(package.OpenFromResource(L"y", 999));
    EXPECT_FALSE(package.Contains(L"y"));
}

TEST(ResourcePackage, TwoArchivesUnderOneNameMergeWithTheLaterWinning) {
    ResourcePackage package;
    ASSERT_TRUE(package.OpenFromResource(L"host", kArchiveA));
    // "HOST" names the same mount as "host", so B is merged in. B's index.html replaces A's, and
    // both only-b.txt and data.xyz are served under the one name.
    ASSERT_TRUE(package.OpenFromResource(L"HOST", kArchiveB));
    EXPECT_EQ(Served(package, L"host", L"index.html"), "page b");
    EXPECT_EQ(Served(package, L"host", L"only-b.txt"), "only b");
    EXPECT_EQ(Served(package, L"host", L"data.xyz"), "unknown");
}

TEST(ResourcePackage, AliasRefusals) {
    ResourcePackage package;
    ASSERT_TRUE(package.OpenFromResource(L"host", kArchiveA));
    ASSERT_TRUE(package.OpenFromResource(L"second", kArchiveB));
    struct Case {
        const wchar_t* alias;
        const wchar_t* target;
        bool accepted;
    };
    // The cases run in order against one package. Once "Alias" -> "Host" is accepted, the later
    // "alias" -> "second" reuses a taken name and is refused. Aliases are also refused when either
    // side is empty, when the target is not mounted, or when the alias is already a mounted name
    // in any case.
    const Case cases[] = {
        {L"", L"host", false},        {L"alias", L"", false},      {L"alias", L"unmounted", false},
        {L"HOST", L"host", false},    {L"second", L"host", false}, {L"Alias", L"Host", true},
        {L"alias", L"second", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(package.AddAlias(c.alias, c.target), c.accepted) << c.alias << L" -> " << c.target;
    }
    EXPECT_TRUE(package.Contains(L"ALIAS"));
    EXPECT_EQ(Served(package, L"alias", L"index.html"), "page a");
}

// Each GetStream returns a stream with its own position. Reading the 3 bytes "scr" from the first
// leaves the second at 0, so the second reads all of "script a" while the first goes on with "ipt
// a".
TEST(ResourcePackage, EveryStreamReadsTheWholeFileFromTheStart) {
    ResourcePackage package;
    ASSERT_TRUE(package.OpenFromResource(L"host", kArchiveA));
    ComPtr<IStream> first;
    ComPtr<IStream> second;
    ASSERT_TRUE(package.GetStream(L"host", L"assets/app.js", first));
    char head[3] = {};
    ULONG read = 0;
    ASSERT_EQ(first->Read(head, sizeof head, &read), S_OK);
    ASSERT_TRUE(package.GetStream(L"host", L"assets/app.js", second));
    EXPECT_EQ(ReadAll(second.Get()), "script a");
    EXPECT_EQ(ReadAll(first.Get()), "ipt a");
    LARGE_INTEGER start{};
    ASSERT_EQ(first->Seek(start, STREAM_SEEK_SET, nullptr), S_OK);
    EXPECT_EQ(ReadAll(first.Get()), "script a");
    STATSTG stat{};
    ASSERT_EQ(first->Stat(&stat, STATFLAG_NONAME), S_OK);
    // 8 is the length of "script a"; Stat reports the whole entry whatever the position.
    EXPECT_EQ(stat.cbSize.QuadPart, 8u);
    // Streams are read-only: Write answers STG_E_ACCESSDENIED.
    EXPECT_EQ(first->Write("x", 1, nullptr), STG_E_ACCESSDENIED);
}

// The browser may still be reading a response when the dialog, and with it the package, is gone.
TEST(ResourcePackage, StreamOutlivesItsPackage) {
    ComPtr<IStream> stream;
    {
        auto package = std::make_unique<ResourcePackage>();
        ASSERT_TRUE(package->OpenFromResource(L"host", kArchiveA));
        // The package is destroyed at the closing brace while the stream is still held.
        ASSERT_TRUE(package->GetStream(L"host", L"big.bin", stream));
    }
    const std::string text = ReadAll(stream.Get());
    ASSERT_EQ(text.size(), kBigSize);
    // Checking the last 16 bytes shows the data is intact to its end and not cut short.
    EXPECT_EQ(text.substr(kBigSize - 16), "0123456789abcdef");
}

TEST(ResourcePackage, TheProgramCarriesItsWebBundle) {
    ResourcePackage package;
    ASSERT_TRUE(package.OpenFromResource(L"host", kWebBundle));
    // index.html must name each script by an absolute path.
    const std::string index = Served(package, L"host", L"index.html");
    for (const char* script : {"/assets/hosts.js", "/assets/vendor/blueimp-md5/md5.js", "/assets/app.js",
                               "/assets/login.js", "/assets/account.js"}) {
        SCOPED_TRACE(script);
        EXPECT_NE(index.find(script), std::string::npos);
        // script + 1 drops the leading '/', since package paths are relative.
        EXPECT_NE(Served(package, L"host", utility::utf8ToWide(script + 1)), "<none>");
    }
    // The build writes the deployment's service hosts for the pages.
    const std::string hosts = Served(package, L"host", L"assets/hosts.js");
    // hosts.js must quote, in single quotes, the host of both services for both the Test and Prod
    // environments.
    for (korvane::ApiEnv env : {korvane::ApiEnv::Test, korvane::ApiEnv::Prod}) {
        for (const char* service : {"usercenter", "biz"})
            EXPECT_NE(hosts.find("'" + korvane::ApiEndpoints::GetServiceHost(env, service) + "'"), std::string::npos);
    }
    EXPECT_NE(Served(package, L"host", L"assets/vendor/blueimp-md5/LICENSE.txt").find("MIT License"),
              std::string::npos);
}

TEST(WebResourceServing, RequestsResolveToPackagePaths) {
    struct Case {
        const wchar_t* uri;
        const wchar_t* host;
        const wchar_t* path;
    };
    // Empty paths, "/", extensionless routes such as "message-manage" and paths whose only dot is
    // in the query all resolve to index.html. The query and fragment are dropped and the path is
    // normalised. '+' and %20 become a space and %2B becomes '+', while an encoded '?' still ends
    // at index.html. "dot." keeps its trailing dot, a double slash leaves a leading '\', and a URI
    // without a scheme gives an empty host.
    const Case cases[] = {
        {L"https://pages.test", L"pages.test", L"index.html"},
        {L"https://pages.test/", L"pages.test", L"index.html"},
        {L"https://pages.test/message-manage", L"pages.test", L"index.html"},
        {L"https://pages.test/help?x=1.2", L"pages.test", L"index.html"},
        {L"https://PAGES.test/Assets/App.JS?v=3#top", L"PAGES.test", L"assets\\app.js"},
        {L"https://pages.test/a+b.txt", L"pages.test", L"a b.txt"},
        {L"https://pages.test/a%20b.txt", L"pages.test", L"a b.txt"},
        {L"https://pages.test/a%2Bb.txt", L"pages.test", L"a+b.txt"},
        {L"https://pages.test/x%3Fy.txt", L"pages.test", L"index.html"},
        {L"https://pages.test/dot.", L"pages.test", L"dot."},
        {L"https://pages.test//assets/app.js", L"pages.test", L"\\assets\\app.js"},
        {L"assets/app.js", L"", L"assets\\app.js"},
    };
    for (const Case& c : cases) {
        std::wstring host;
        std::wstring path;
        KvWebView::ResolveResourceUri(c.uri, host, path);
        EXPECT_EQ(host, c.host) << c.uri;
        EXPECT_EQ(path, c.path) << c.uri;
    }
}

TEST(WebResourceServing, ContentTypesByExtension) {
    // The extension is matched in any case, and anything after '?' or '#' is ignored. Text types
    // carry charset=utf-8 and JSON does not; no extension, a trailing dot, an empty path or an
    // unknown extension all give application/octet-stream.
    const std::pair<const wchar_t*, const wchar_t*> cases[] = {
        {L"index.html", L"text/html; charset=utf-8"},
        {L"assets\\app.JS", L"application/javascript; charset=utf-8"},
        {L"a.mjs?x.css", L"application/javascript; charset=utf-8"},
        {L"style.css#x", L"text/css; charset=utf-8"},
        {L"data.json", L"application/json"},
        {L"p.PNG", L"image/png"},
        {L"f.woff2", L"font/woff2"},
        {L"s.svgz", L"image/svg+xml"},
        {L"v.ogg", L"application/ogg"},
        {L"data.xyz", L"application/octet-stream"},
        {L"dot.", L"application/octet-stream"},
        {L"noextension", L"application/octet-stream"},
        {L"", L"application/octet-stream"},
    };
    for (const auto& [path, type] : cases)
        EXPECT_EQ(KvWebView::GetMimeType(path), type) << path;
}

}  // namespace
