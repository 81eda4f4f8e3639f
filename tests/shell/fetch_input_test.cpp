// SPDX-License-Identifier: MIT
// What --fetch reads: the Netscape cookie file and which cookies a request carries, the address as the
// paste record names it, and the span between fetches.
#include "analysis/text/shown_address.h"
#include "shell/cookie_file.h"
#include "shell/fetch_address.h"
#include "support/temp_folder.h"

#include <fstream>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace coffer {
namespace {

TEST(CookieFile, CookiesGoWhereTheirRulesSendThem) {
    constexpr std::int64_t kNow = 1'000'000;
    struct Case {
        std::string line;
        bool https;
        std::string host, path;
        bool sent;
    };
    const Case cases[] = {
        {".armory.example\tTRUE\t/\tFALSE\t0\tsid\tv", false, "armory.example", "/log", true},
        {".armory.example\tTRUE\t/\tFALSE\t0\tsid\tv", false, "eu.ARMORY.example", "/log", true},
        {".armory.example\tTRUE\t/\tFALSE\t0\tsid\tv", false, "myarmory.example", "/log", false},
        {"armory.example\tFALSE\t/\tFALSE\t0\tsid\tv", false, "eu.armory.example", "/log", false},
        {"eu.armory.example\tTRUE\t/\tFALSE\t0\tsid\tv", false, "armory.example", "/log", false},
        {"armory.example\tFALSE\t/guild\tFALSE\t0\tsid\tv", false, "armory.example", "/guild", true},
        {"armory.example\tFALSE\t/guild\tFALSE\t0\tsid\tv", false, "armory.example", "/guild/log", true},
        {"armory.example\tFALSE\t/guild\tFALSE\t0\tsid\tv", false, "armory.example", "/guildlog", false},
        {"armory.example\tFALSE\t/guild/\tFALSE\t0\tsid\tv", false, "armory.example", "/guild/log", true},
        {"armory.example\tFALSE\t/guild\tFALSE\t0\tsid\tv", false, "armory.example", "/", false},
        {"armory.example\tFALSE\t/\tTRUE\t0\tsid\tv", true, "armory.example", "/", true},
        {"armory.example\tFALSE\t/\tTRUE\t0\tsid\tv", false, "armory.example", "/", false},
        {"armory.example\tFALSE\t/\tFALSE\t1000001\tsid\tv", false, "armory.example", "/", true},
        {"armory.example\tFALSE\t/\tFALSE\t1000000\tsid\tv", false, "armory.example", "/", false},
        {"#HttpOnly_armory.example\tFALSE\t/\tFALSE\t0\tsid\tv", false, "armory.example", "/", true},
        {"# armory.example\tFALSE\t/\tFALSE\t0\tsid\tv", false, "armory.example", "/", false},
        {"armory.example\tFALSE\t/\tFALSE\t0\tsid", false, "armory.example", "/", true}, // no value
    };
    for (const Case& test : cases) {
        const CookieFile file = ReadCookieFile("# Netscape HTTP Cookie File\r\n\n" + test.line + "\r\n");
        EXPECT_EQ(file.cookies.size() == 1 && CookieMatches(file.cookies[0], test.https, test.host, test.path, kNow),
                  test.sent)
            << test.line << " to " << test.host << test.path;
        EXPECT_TRUE(file.unreadLines.empty()) << test.line;
    }
}

auto Fields(const Cookie& cookie) {
    return std::tie(cookie.domain, cookie.includeSubdomains, cookie.path, cookie.secure, cookie.expiry, cookie.name,
                    cookie.value, cookie.httpOnly);
}

// Every field is read, and the lines that are no cookie are named. The window's export of what was read reads
// back the same, and is its owner's alone: it replaces an older file, through a link that stays.
TEST(CookieFile, ReadsEveryFieldAndSavesItInAFileOfTheOwnersAlone) {
    const CookieFile file = ReadCookieFile("a.example\tTRUE\t/p\tTRUE\t42\tname\tva\tlue\n"
                                           "a.example\tMAYBE\t/\tFALSE\t0\tn\tv\n"
                                           "a.example\tFALSE\t/\tFALSE\tsoon\tn\tv\n"
                                           "a.example\tFALSE\t/\tFALSE\t0\n"
                                           "\tFALSE\t/\tFALSE\t0\tn\tv\n"
                                           "a.example\tFALSE\t/\tFALSE\t0\tn\tv\r\r\n"
                                           "#HttpOnly_127.0.0.1\tFALSE\t/log\tFALSE\t0\tsession\t\n");
    ASSERT_EQ(file.cookies.size(), 2u);
    EXPECT_EQ(Fields(file.cookies[0]), std::make_tuple("a.example", true, "/p", true, 42, "name", "va\tlue", false));
    EXPECT_EQ(Fields(file.cookies[1]), std::make_tuple("127.0.0.1", false, "/log", false, 0, "session", "", true));
    EXPECT_EQ(file.unreadLines, (std::vector<std::size_t>{2, 3, 4, 5, 6}));

    const testing::TempFolder folder;
    const std::string path = (folder / "cookies.txt").string(), old = (folder / "old.txt").string();
    ::umask(022);
    std::ofstream(old) << "# older\n";
    std::filesystem::create_symlink("old.txt", path);
    for (int time = 0; time < 2; ++time)
        ASSERT_EQ(SaveCookieFile(path, file.cookies), "");
    EXPECT_TRUE(std::filesystem::is_symlink(path));
    struct stat status {};
    ASSERT_EQ(::stat(old.c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 0777, 0600u);
    const CookieFile saved = ReadCookieFile(testing::ReadFile(path));
    ASSERT_EQ(saved.cookies.size(), file.cookies.size());
    EXPECT_TRUE(saved.unreadLines.empty());
    for (std::size_t i = 0; i < saved.cookies.size(); ++i)
        EXPECT_EQ(Fields(saved.cookies[i]), Fields(file.cookies[i]));
}

// An address as given: whether a fetch takes it, and how every line and paste record shows it (again
// the same when shown once more). A file's path names a paste as it is.
TEST(FetchInput, AddressAsThePasteRecordNamesItAndTheSpan) {
    constexpr const char* kUnreadable = "(an address that cannot be read)";
    const std::tuple<std::string, bool, std::string> addresses[] = {
        {"https://officer:secret@eu.armory.example:8443/guild-bank-log.xml?r=Silver+Hand&n=Iron#top", true,
         "https://eu.armory.example:8443/guild-bank-log.xml?r=Silver+Hand&n=Iron"},
        {"HTTP://armory.example", true, "HTTP://armory.example"},
        {"http://armory.example/a@b", true, "http://armory.example/a@b"},
        {"http://armory.example:8443/a@b", true, "http://armory.example:8443/a@b"},
        {"http://officer:pw@armory.example:/a@b", true, "http://armory.example/a@b"},
        {"http://armory.example/log?password=p2&x=1", true, "http://armory.example/log?password=***&x=1"},
        {"http://a.example/?PWD=1&PHPSESSID=2;apiKey=3&pass%77ord=4&x-auth-token=5&Secret=&sid&id=6", true,
         "http://a.example/?PWD=***&PHPSESSID=***;apiKey=***&pass%77ord=***&x-auth-token=***&Secret=***&sid&id=6"},
        {"https://[::1]:8443/log?key=v", true, "https://[::1]:8443/log?key=***"},
        {"http://officer:hun?ter2@armory.example/log", false, "http://armory.example"},
        {"http://officer:hun#ter2@armory.example/log", false, "http://armory.example"},
        {"http://officer:hun/ter2@armory.example/log", false, "http://armory.example"},
        {"ftp://officer:hunter2@armory.example/log?password=p2", false, "ftp://armory.example"},
        {"http://armory.example/a log?password=p2", false, "http://armory.example"},
        {"http://armory.example:80x/log", false, "http://armory.example"},
        {"http://arm ory.example/log?password=p2", false, kUnreadable},
        {"armory.example/log?password=p2", false, kUnreadable},
        {"http://officer@/log", false, kUnreadable},
    };
    for (const auto& [address, fetched, shown] : addresses) {
        EXPECT_EQ(FetchRecordAddress(address), fetched ? std::optional(shown) : std::nullopt) << address;
        EXPECT_EQ(ShownAddress(address), shown) << address;
        EXPECT_EQ(ShownAddress(shown), shown) << address;
    }
    EXPECT_EQ(ShownPasteName("Https://armory.example/log?token=t"), "Https://armory.example/log?token=***");
    EXPECT_EQ(ShownPasteName("/home/officer/log?token=t.xml"), "/home/officer/log?token=t.xml");

    using std::chrono::seconds;
    const std::pair<std::string, std::optional<seconds>> spans[] = {
        {"30s", seconds(30)},  {"15m", seconds(900)},  {"2h", seconds(7200)},          {"1d", seconds(86400)},
        {"10s", seconds(10)},  {"9s", std::nullopt},   {"30", std::nullopt},           {"1w", std::nullopt},
        {"-5m", std::nullopt}, {"367d", std::nullopt}, {"99999999999d", std::nullopt}, {"m", std::nullopt},
    };
    for (const auto& [text, span] : spans)
        EXPECT_EQ(ReadFetchSpan(text), span) << text;
}

} // namespace
} // namespace coffer
