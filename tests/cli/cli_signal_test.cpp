// SPDX-License-Identifier: MIT
// coffer-cli as a process: stopped by Ctrl-C or a termination signal in the middle of a run, it ends
// as a program ended by the signal (status 130 for Ctrl-C in a shell) and leaves no temporary copy of
// the log behind; a closed pipe, a lack of memory and its own standard input as an output end it with
// status 2.
#include "support/bank_log_text.h"
#include "support/child_process.h"
#include "support/lorehold_site.h"
#include "support/temp_folder.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <netinet/in.h>
#include <poll.h>
#include <span>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace coffer {
namespace {
namespace fs = std::filesystem;
using testing::Start;

// Whether the process holds a file whose name starts with "temp-" open.
bool HoldsTemporaryCopy(pid_t pid) {
    std::error_code error;
    for (const auto& fd : fs::directory_iterator("/proc/" + std::to_string(pid) + "/fd", error))
        if (fs::read_symlink(fd.path(), error).filename().string().starts_with("temp-"))
            return true;
    return false;
}

// The address sanitizer reserves far more address space than a run needs: its builds run without a
// limit, and without endless input.
#ifdef __SANITIZE_ADDRESS__
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif

TEST(CliSignal, SignalsEndTheRunAndLeaveNoTemporaryCopy) {
    const testing::TempFolder folder; // the program's own folder, where its temporary copy goes
    const fs::path program = folder / "coffer-cli";
    fs::copy_file(COFFER_CLI_PATH, program);
    std::ofstream(folder / "log.xml") << testing::BankLog({{"Ann", "1", "Iron Nails", 3}});
    const testing::LoreholdSite site; // never answers: this thread runs no event loop while the run waits
    std::vector<std::string> args = {program.string(), (folder / "log.xml").string(), "--lookup", "--item-db"};
    args.insert(args.end(), {site.base(), "-o", (folder / "report.html").string(), "--quiet"});
    for (const int signal : {SIGINT, SIGTERM}) {
        const pid_t pid = Start(args);
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!HoldsTemporaryCopy(pid) && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        EXPECT_TRUE(HoldsTemporaryCopy(pid)) << "the run should be waiting on the site";
        ::kill(pid, signal);
        int status = 0;
        ASSERT_EQ(::waitpid(pid, &status, 0), pid);
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == signal) << status;

        std::vector<std::string> left;
        for (const auto& file : fs::directory_iterator(folder.path()))
            left.push_back(file.path().filename().string());
        std::sort(left.begin(), left.end());
        EXPECT_EQ(left, (std::vector<std::string>{"coffer-cli", "log.xml"}));
    }
}

TEST(CliSignal, ClosedPipeEndlessInputAndStandardInputAsOutputEndWithStatus2) {
    const testing::TempFolder folder;
    const fs::path log = folder / "log.xml", err = folder / "err.txt";
    const std::string text = testing::BankLog({{"Ann", "1", "Iron Nails", 3}});
    std::ofstream(log) << text;
    int pipeFds[2];
    ASSERT_EQ(::pipe(pipeFds), 0);
    ::close(pipeFds[0]); // no reader
    const int logFd = ::open(log.c_str(), O_RDONLY), zero = ::open("/dev/zero", O_RDONLY);
    const struct {
        std::vector<std::string> args;
        int in, out;
        std::string errStart;
    } cases[] = {
        {{COFFER_CLI_PATH, "--help"}, zero, pipeFds[1], "coffer-cli: could not write to standard output"},
        {{COFFER_CLI_PATH, "-", "--items", log.string()}, logFd, zero, "coffer-cli: --items " + log.string()},
        {{COFFER_CLI_PATH, "-"}, zero, zero, "coffer-cli: out of memory"},
    };
    for (const auto& c : std::span(cases).first(kSanitized ? 2 : 3)) {
        const int errFd = ::open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        int status = 0;
        const rlim_t memory = kSanitized ? RLIM_INFINITY : rlim_t{150} << 20;
        const rlimit limit{memory, memory};
        ::waitpid(Start(c.args, c.in, c.out, errFd, [&] { return ::setrlimit(RLIMIT_AS, &limit) == 0; }), &status, 0);
        ::close(errFd);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 2) << c.args[1] << ' ' << status;
        EXPECT_EQ(testing::ReadFile(err).rfind(c.errStart, 0), 0u) << testing::ReadFile(err);
    }
    EXPECT_EQ(testing::ReadFile(log), text);
    for (const int fd : {pipeFds[1], logFd, zero})
        ::close(fd);
}

// A password in a ledger's URI, in either form of the option, or in the address to fetch, and a webhook's
// address, are starred out of the process's arguments before it connects: the list of processes never shows it while
// the server keeps it waiting.
TEST(CliProcess, LedgerPasswordsLeaveTheProcessList) {
    const int server = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    ASSERT_EQ(::bind(server, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ASSERT_EQ(::listen(server, 4), 0);
    ASSERT_EQ(::getsockname(server, reinterpret_cast<sockaddr*>(&address), &length), 0);
    const std::string uri =
        "postgresql://officer:hunter2@127.0.0.1:" + std::to_string(ntohs(address.sin_port)) + "/c?password=hunter3";
    const std::string page = "http" + uri.substr(uri.find(':'));
    const testing::TempFolder folder;
    const int null = ::open("/dev/null", O_RDWR);
    for (const std::vector<std::string>& args : {std::vector<std::string>{COFFER_CLI_PATH, "--ledger=" + uri, "--info"},
                                                 {COFFER_CLI_PATH, "--ledger", "/nowhere/l", "--merge", uri,
                                                  "--alert-webhook=https://chat.example/hooks/hunter4"},
                                                 {COFFER_CLI_PATH, "--ledger", folder / "l", "--fetch", page,
                                                  "--alert-webhook", "https://chat.example/hooks/hunter5"}}) {
        const pid_t pid = Start(args, null, null, null);
        pollfd waiting{server, POLLIN, 0};
        ASSERT_EQ(::poll(&waiting, 1, 10'000), 1) << "the program should connect";
        const int client = ::accept4(server, nullptr, nullptr, SOCK_CLOEXEC);
        const std::string shown = testing::ReadFile("/proc/" + std::to_string(pid) + "/cmdline");
        EXPECT_EQ(shown.find("hunter"), std::string::npos) << shown;
        EXPECT_NE(shown.find("officer:*******@127.0.0.1:"), std::string::npos) << shown;
        EXPECT_NE(shown.find("/c?password=*******"), std::string::npos) << shown;
        ::kill(pid, SIGKILL);
        ::waitpid(pid, nullptr, 0);
        ::close(client);
    }
    ::close(null);
    ::close(server);
}

} // namespace
} // namespace coffer
