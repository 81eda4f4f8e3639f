// SPDX-License-Identifier: MIT
#include "ledger/ledger_open.h"
#include "ledger/password_free_text.h"
#include "ledger/postgres_connection.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace coffer {
namespace {

// What the settings keep of a ledger's name never holds a password, and a URI built from its parts or
// given a password reads back as libpq reads it (the display name parses it).
TEST(LedgerNames, ServerLedgerNamesKeepNoPassword) {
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
    EXPECT_EQ(LedgerDisplayName("postgresql://o:pw@[::1/coffer?password=pw"), "postgresql://o@[::1/coffer");

    // libpq's own messages quote a password as it was given: from the URI (the prompt's goes there too,
    // percent-encoded) or from the environment. It is starred, written or decoded, however quoted.
    struct Refused {
        std::string uri;
        const char* environment; // PGPASSWORD
        std::string password, shown;
    };
    const Refused refused[] = {
        {"postgresql://officer:hun%zzter2@localhost/db", nullptr, "hun%zzter2",
         "postgresql://officer@localhost/db: not a connection URI that PostgreSQL reads: "
         "invalid percent-encoded token: \"***\""},
        {"postgresql://localhost/db?password=hun%zzter2", nullptr, "hun%zzter2",
         "postgresql://localhost/db: not a connection URI that PostgreSQL reads: "
         "invalid percent-encoded token: \"***\""},
        {"postgresql://officer:hun?ter2@/db?host=/nowhere/hun?ter2", nullptr, "hun?ter2", "socket \"/nowhere/***/"},
        {"postgresql://officer:hunter2@ssh@/db?host=/nowhere/hunter2", nullptr, "hunter2", "socket \"/nowhere/***/"},
        {"postgresql:///db?host=/nowhere/hunter2", "hunter2", "hunter2", "socket \"/nowhere/***/"},
        {ServerLedgerWithPassword("postgresql:///db?host=/nowhere/p@ss w", "p@ss w"), nullptr, "p@ss w",
         "socket \"/nowhere/***/"},
    };
    for (const Refused& c : refused) {
        if (c.environment != nullptr)
            ::setenv("PGPASSWORD", c.environment, 1);
        try {
            PgConnection(c.uri, true, {});
            ADD_FAILURE() << c.uri;
        } catch (const LedgerError& error) {
            const std::string message = error.what();
            EXPECT_NE(message.find(c.shown), std::string::npos) << message;
            EXPECT_EQ(message.find(c.password), std::string::npos) << message;
        }
        ::unsetenv("PGPASSWORD");
    }
}

} // namespace
} // namespace coffer
