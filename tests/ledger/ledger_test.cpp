#include "ledger/entry_identity.h"
#include "ledger/ledger_actions.h"
#include "ledger/ledger_open.h"
#include "ledger/password_free_text.h"
#include "ledger/sqlite_ledger.h"
#include "support/temp_folder.h"
#include "support/time_zone.h"

#include <gtest/gtest.h>
#include <tuple>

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
        std::ignore = AddToLedger(writer, "<?xml?>\n<banklog money=\"5\" player=\"Ann\" type=\"4\"/>\n", {}, 0);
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
