#include "analysis/analysis_run.h"
#include "analysis/scan/bank_log_scanner.h"
#include "banklog_generator.h"
#include "ledger/entry_identity.h"
#include "ledger/ledger_actions.h"
#include "ledger/ledger_open.h"
#include "ledger/password_free_text.h"
#include "ledger/sqlite_ledger.h"
#include "report/table_export.h"
#include "support/temp_folder.h"
#include "support/time_zone.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <random>

namespace coffer {
namespace {

using testing::TempFolder;

TEST(EntryIdentityTest, SameTransactionWhateverTheLayout) {
    struct Case {
        const char* a;
        const char* b;
        bool same;
    };
    const Case cases[] = {
        // Layout, attribute order, the letter case of names, rank, empty values and an item's attributes
        // besides its id do not count.
        {"<banklog money=\"0\" player=\"Ann\" rank=\"1\" ts=\"5\" type=\"2\">\n  <item count=\"2\" id=\"7\" "
         "name=\"Nails\"/>\n</banklog>",
         "<banklog  type='2' TS=\"5\" player=\"Ann\" money=\"0\" rank=\"3\" otab=\"\"><item id=\"7\" name=\"Iron\" "
         "icon=\"x\" count=\"2\"/></banklog>",
         true},
        {"<banklog player=\"Ann\" ts=\"5\" type=\"4\" money=\"1\"/>",
         "<banklog player=\"ann\" ts=\"5\" type=\"4\" money=\"1\"/>", false},
        {"<banklog player=\"A\" type=\"2\"><item name=\"Nails\" count=\"1\"/></banklog>",
         "<banklog player=\"A\" type=\"2\"><item name=\"Nails\" count=\"2\"/></banklog>", false},
        {"<banklog player=\"A\" type=\"2\"><item name=\"B\"/></banklog>",
         "<banklog player=\"A\" type=\"2\" name=\"B\"><item/></banklog>", false},
        {"<banklog player=\"A\" type=\"2 money=1\"/>", "<banklog player=\"A\" type=\"2\" money=\"1\"/>", false},
        // Unreadable elements: their text, with every run of whitespace as one space.
        {"<banklog player=A  type=\"4\"\n/>", "<banklog player=A type=\"4\" />", true},
        {"<banklog player=A type=\"4\"/>", "<banklog player=B type=\"4\"/>", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(EntryIdentity(c.a) == EntryIdentity(c.b), c.same) << c.a << "\n" << c.b;
}

std::string Page(const std::vector<std::string>& elements, std::size_t from, std::size_t to) {
    std::string page = "<?xml version=\"1.0\"?>\n<page>\n<guildKey name=\"Iron Lanterns\" realm=\"Silver Hand\"/>\n";
    for (std::size_t i = from; i < to; ++i)
        page += elements[i] + "\n";
    return page + "</page>\n";
}

// The ts attribute's value in an element's text.
std::string_view TsOf(std::string_view element) {
    const std::size_t start = element.find(" ts=\"") + 5;
    return element.substr(start, element.find('"', start) - start);
}

// Both tables of the analysis, one under the other.
std::string Analyse(std::string_view log, const std::optional<TimeRange>& period) {
    GuildStats stats;
    AnalysisHooks hooks;
    hooks.selection.period = period;
    EXPECT_EQ(RunAnalysisInPlace(log, stats, hooks).outcome, AnalysisOutcome::Complete);
    return TableText(stats.members, TableFormat::TabSeparated) + TableText(stats.items, TableFormat::TabSeparated);
}

// A generated log cut into overlapping pastes, some of two overlapping pages, some with every rank changed,
// some ending inside an entry, added in
// random orders and some twice, or merged from another ledger: the ledger's analysis is that of the
// log, for everything and for a period.
TEST(LedgerTest, OverlappingPastesInAnyOrderGiveTheLogsTables) {
    bench::BankLogGeneratorOptions options;
    options.entry_count = 2000;
    options.member_count = 40;
    options.item_count = 60;
    options.spread_days = 20;
    std::vector<std::string> elements;
    GuildIdentity guild;
    ScanBankLogElements(bench::GenerateBankLog(options), guild,
                        {{}, [&](const BankLogEntry&, std::string_view text, bool) { elements.emplace_back(text); }});
    // Runs of entries of one time (that stay apart: an item's count is not part of the identity), and
    // one entry twice on its page: two transactions.
    for (std::size_t i = 1; i < elements.size(); ++i) {
        std::string same = elements[i];
        const std::string_view ts = TsOf(same);
        same.replace(static_cast<std::size_t>(ts.data() - same.data()), ts.size(), TsOf(elements[i - 1]));
        if (i % 5 != 0 && EntryIdentity(same) != EntryIdentity(elements[i - 1]))
            elements[i] = same;
    }
    constexpr std::size_t kTwice = 300;
    elements.insert(elements.begin() + kTwice, elements[kTwice]);
    const std::string log = Page(elements, 0, elements.size());

    std::mt19937 random(7);
    auto between = [&](std::size_t low, std::size_t high) {
        return std::uniform_int_distribution<std::size_t>(low, high)(random);
    };
    // Pastes overlap by a run's length or more: every run of one time is whole in one of them.
    std::vector<std::string> pastes;
    for (std::size_t from = 0, to = 0; to < elements.size(); from = to - between(5, 30)) {
        to = std::min(elements.size(), from + between(20, 200));
        std::size_t split = between(0, 1) == 1 ? (from + to) / 2 : to;
        split += split == kTwice + 1; // the copies of one page stay on one page
        // A second page may repeat the end of the first, as pages pasted twice do.
        const std::size_t repeat = std::min(split - from, between(0, 3));
        std::string paste = Page(elements, from, split) + (split < to ? Page(elements, split - repeat, to) : "");
        for (std::size_t rank = paste.find("rank=\""); pastes.size() % 3 == 1 && rank != std::string::npos;
             rank = paste.find("rank=\"", rank + 1))
            paste[rank + 6] = '9';
        if (pastes.size() % 4 == 2 && to < elements.size())
            paste.resize(paste.size() - 30); // ends inside its last entry, which the next paste holds
        pastes.push_back(std::move(paste));
    }
    const std::uint64_t first = std::stoull(std::string(TsOf(elements[1200]))),
                        last = std::stoull(std::string(TsOf(elements[700])));
    TempFolder folder;
    std::vector<std::unique_ptr<SqliteLedger>> ledgers;
    auto open = [&](const char* name) -> SqliteLedger& {
        return *ledgers.emplace_back(
            std::make_unique<SqliteLedger>((folder / name).string(), SqliteDatabase::Access::ReadWrite));
    };
    for (const char* name : {"a.sqlite", "b.sqlite"}) {
        SqliteLedger& ledger = open(name);
        std::ranges::shuffle(pastes, random);
        for (const std::string& paste : pastes)
            AddToLedger(ledger, paste, {}, 0);
        AddToLedger(ledger, pastes[0], {}, 0);
        EXPECT_EQ(ledger.pastes().size(), pastes.size()) << "a paste added again is listed once";
    }
    // Another officer's ledger of some of the pastes, with the first ledger merged into it.
    SqliteLedger& merged = open("c.sqlite");
    for (std::size_t i = 0; i < pastes.size(); i += 3)
        AddToLedger(merged, pastes[i], {}, 0);
    MergeLedger(merged, *ledgers[0], "a.sqlite");
    EXPECT_EQ(merged.pastes().size(), pastes.size());
    for (const std::optional<TimeRange>& period : {std::optional<TimeRange>(), std::optional(TimeRange{first, last})}) {
        const std::string expected = Analyse(log, period);
        for (const auto& ledger : ledgers) {
            EXPECT_EQ(ledger->totals().entries, elements.size());
            double read = 0; // the share of the ledger read, told as the reading goes
            EXPECT_EQ(
                Analyse(ReadLedgerLog(*ledger, period, {[&read](double share) { read = share; }, {}}).text, period),
                expected)
                << "ledger " << &ledger - ledgers.data() << (period ? " for a period" : "");
            EXPECT_EQ(read, 1.0);
            std::stop_source stop; // a stopped reading gives nothing to analyse
            stop.request_stop();
            EXPECT_EQ(std::string_view(ReadLedgerLog(*ledger, period, {{}, stop.get_token()}).text), "");
        }
    }
}

TEST(LedgerTest, GapsAreTheStretchesNoPasteCovered) {
    struct Case {
        std::vector<std::pair<std::int64_t, std::int64_t>> pastes; // -1: no time
        std::vector<TimeGap> gaps;
    };
    const Case cases[] = {
        {{{0, 10}, {10, 20}, {15, 30}}, {}},
        {{{30, 40}, {11, 20}, {0, 10}, {-1, -1}}, {{10, 11}, {20, 30}}},
        {{{0, 100}, {20, 30}, {200, 200}}, {{100, 200}}},
    };
    for (const Case& c : cases) {
        std::vector<PasteRecord> records;
        for (const auto& [from, to] : c.pastes) {
            PasteRecord& record = records.emplace_back();
            if (from >= 0)
                record.firstTs = from, record.lastTs = to;
        }
        EXPECT_EQ(FindGaps(records), c.gaps);
    }
    // Both ends in local time to the second, the older first.
    const testing::ScopedTimeZone zone(testing::kCentralEuropeanTime);
    EXPECT_EQ(
        GapText({999, 1231000000999}),
        "Entries between 1970-01-01 01:00:00 and 2009-01-03 17:26:40 may be missing: no paste covered that time.");
}

// What the settings keep of a ledger's name never holds a password, and a URI built from its parts or
// given a password reads back as libpq reads it (the display name parses it).
TEST(LedgerTest, ServerLedgerNamesKeepNoPassword) {
    const std::pair<std::string, std::string> kept[] = {
        {"/home/a:b@c/guild.sqlite", "/home/a:b@c/guild.sqlite"},
        {"postgresql://officer:s3cret@db.example:5433/coffer?sslmode=require",
         "postgresql://officer@db.example:5433/coffer?sslmode=require"},
        {"postgres://db/coffer?password=x&sslmode=require&pass%77ord=y", "postgres://db/coffer?sslmode=require"},
        {"postgresql://:pw@/coffer?password=", "postgresql://@/coffer"},
    };
    for (const auto& [name, expected] : kept)
        EXPECT_EQ(LedgerNameWithoutPassword(name), expected) << name;
    EXPECT_EQ(ServerLedgerUri("db.example", "5433", "guild ledger", "o@fficer"),
              "postgresql://o%40fficer@db.example:5433/guild%20ledger");
    EXPECT_EQ(ServerLedgerUri("::1", "", "coffer", ""), "postgresql://[::1]/coffer");
    const std::string socket = ServerLedgerUri("/tmp/x sock", "54321", "coffer", "officer");
    EXPECT_EQ(LedgerDisplayName(ServerLedgerWithPassword(socket, "p&w=d")),
              "postgresql://officer@/coffer?host=/tmp/x sock&port=54321");
    EXPECT_EQ(LedgerNameWithoutPassword(ServerLedgerWithPassword(socket, "p&w=d")), socket);

    // Messages: any URI or connection string, read by libpq or not, loses its passwords, on one line.
    const std::pair<std::string, std::string> shown[] = {
        {"in URI: \"postgresql://officer:hunter2@[::1/coffer\"\n", "in URI: \"postgresql://officer@[::1/coffer\""},
        {"postgres://u:p@ss/w@db/coffer x://a:b@c", "postgres://u@db/coffer x://a@c"},
        {"postgresql://officer@db:5432/coffer, /home/a:b@c/guild.sqlite", ""},
        {"postgresql://db/c?sslmode=require&Pass%77ord=x&application_name=a#password=y",
         "postgresql://db/c?sslmode=require&Pass%77ord=&application_name=a#password="},
        {"host=db password='a b\\'c' dbname=x PASSWORD = s&3 user=y", "host=db password= dbname=x PASSWORD =  user=y"},
        {"failed:\n\tIs the server   running?\r\n", "failed: Is the server   running?"},
        {"password authentication failed for user \"officer\"", ""},
    };
    for (const auto& [text, expected] : shown)
        EXPECT_EQ(WithoutPasswords(text), expected.empty() ? text : expected) << text;
    EXPECT_EQ(LedgerDisplayName("postgresql://o:pw@[::1/coffer?password=pw"), "postgresql://o@[::1/coffer?password=");
}

// A statement of a reading connection stops past the bound that the file's size sets; one of a connection
// without locks, when the file changed meanwhile (it might have read half a change). Each with its message.
TEST(LedgerTest, AReadEndsPastItsBoundOrWhenTheFileChanges) {
    TempFolder folder;
    const std::string file = (folder / "l.sqlite").string();
    SqliteLedger(file, SqliteDatabase::Access::ReadWrite);
    SqliteDatabase reader(file, SqliteDatabase::Access::ReadOnly, {}),
        inspector(file, SqliteDatabase::Access::Inspect, {});
    {
        SqliteLedger writer(file, SqliteDatabase::Access::ReadWrite);
        AddToLedger(writer, "<?xml?>\n<banklog money=\"5\" player=\"Ann\" type=\"4\"/>\n", {}, 0);
    }
    const std::tuple<SqliteDatabase*, const char*, std::string> reads[] = {
        // Unbounded, some minutes of work.
        {&reader, "WITH RECURSIVE n(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM n LIMIT 3e8) SELECT count(*) FROM n",
         " took too long to read: it may be damaged or not a Coffer ledger."},
        {&inspector, "SELECT count(*) FROM entry", " changed while it was read; read it again."}};
    for (const auto& [db, sql, message] : reads) {
        SqliteStatement statement(*db, sql);
        try {
            while (statement.step())
                ;
            ADD_FAILURE() << "read to its end: " << message;
        } catch (const LedgerError& error) {
            EXPECT_EQ(error.what(), file + message);
        }
    }
}

} // namespace
} // namespace coffer
