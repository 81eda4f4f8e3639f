// SPDX-License-Identifier: MIT
#pragma once
// Texts that name a server ledger or pass on a message of PostgreSQL's client library are shown without
// a password, whatever their shape and whether or not the library could read them.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace coffer {

struct TextRange {
    std::size_t begin = 0, end = 0;
};

// Where the passwords of a text are: that of each URI's user part (`scheme://user:PASSWORD@host…`,
// up to the last '@' before a blank or a quote) and the value of each `password=` parameter, in a URI's
// query (up to '&') or a connection string (up to a blank, or quoted). The parameter's name may be in
// any letter case and percent-encoded.
std::vector<TextRange> PasswordRanges(std::string_view text);

// The text without its passwords (a URI's user part loses ":PASSWORD", a parameter keeps "password="),
// on one line: each run of blanks holding a tab or a line break becomes one space, and the ends lose
// their blanks. Before that, each of the passwords `given` becomes "***" wherever the text holds it,
// however a message quotes it.
std::string WithoutPasswords(std::string_view text, const std::vector<std::string>& given = {});

// Each password a server ledger's URI gives, as written and percent-decoded: its user part's, read as
// libpq reads it (up to the first '@' before any '/') and as PasswordRanges does, and the value of each
// password parameter.
std::vector<std::string> UriPasswords(std::string_view uri);

// A URI as settings keep it: without the password of its user part (where libpq reads one: up to the
// first '@' before any '/') and without its password parameters, whose name may be in any letter case
// and percent-encoded.
std::string UriWithoutPassword(std::string uri);

} // namespace coffer
