// Network tests: a local server per test, a fresh writable folder, and the proof at the end that
// the network thread and the server's threads are all gone.
#pragma once

#include <dirent.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <thread>

#include "TestServer.h"
#include "engine/net/Net.h"
#include "engine/net/NetActivity.h"
#include "support.h"

inline TestServer::Reply reply(int status, std::string body) {
    TestServer::Reply r;
    r.status = status;
    r.body = std::move(body);
    return r;
}

// A 200 of `size` bytes that sends `sent` of them and then holds the connection.
inline TestServer::Reply stallingReply(size_t size, size_t sent, char fill = 'x') {
    auto r = reply(200, std::string(size, fill));
    r.sendBytes = sent;
    r.stall = true;
    return r;
}

class NetTest : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        // Some runtimes start a helper thread with the first thread of the process: let that
        // happen before counting.
        std::thread([] {}).join();
        baselineThreads_ = osThreads();
        dir = freshTestDir("net");
        server = std::make_unique<TestServer>();
    }
    void TearDown() override {
        eng::net::shutdown();
        EXPECT_EQ(eng::net::workerThreadCount(), 0u);
        EXPECT_EQ(eng::net::pendingTransfers(), 0u);
        server.reset();
        // Joined threads leave the task list a moment after the join returns.
        waitReal([&] { return osThreads() == baselineThreads_; }, 5);
        EXPECT_EQ(osThreads(), baselineThreads_) << "a thread was left behind";
        std::filesystem::remove_all(dir);
        EngineTest::TearDown();
    }

    // Steps frames, sleeping a little between them, until done() or `cap` seconds of real time.
    template <class F>
    bool waitFor(F done, double cap = 10) {
        auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(cap);
        while (!done()) {
            if (std::chrono::steady_clock::now() > end) return false;
            frame();
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return true;
    }
    // Waits without stepping frames.
    template <class F>
    static bool waitReal(F done, double cap = 10) {
        auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(cap);
        while (!done()) {
            if (std::chrono::steady_clock::now() > end) return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return true;
    }
    bool waitIdle(double cap = 10) {
        return waitFor([] { return eng::net::pendingTransfers() == 0; }, cap);
    }

    static size_t osThreads() {
        size_t n = 0;
        if (DIR* d = ::opendir("/proc/self/task")) {
            while (dirent* e = ::readdir(d))
                if (e->d_name[0] != '.') ++n;
            ::closedir(d);
        }
        return n;
    }
    static std::string readFile(const std::string& p) {
        std::ifstream in(p, std::ios::binary);
        std::ostringstream ss;
        ss << in.rdbuf();
        return ss.str();
    }
    static void writeFile(const std::string& p, const std::string& s) { std::ofstream(p, std::ios::binary) << s; }
    // Every file under the folder, relative names, sorted.
    static std::vector<std::string> filesUnder(const std::string& root) {
        std::vector<std::string> out;
        for (auto& e : std::filesystem::recursive_directory_iterator(root))
            if (e.is_regular_file()) out.push_back(std::filesystem::relative(e.path(), root).string());
        std::sort(out.begin(), out.end());
        return out;
    }
    std::vector<std::string> linesWith(const std::string& needle) const {
        std::vector<std::string> out;
        for (auto& l : traceLines)
            if (l.find(needle) != std::string::npos) out.push_back(l);
        return out;
    }

    std::string dir;
    std::unique_ptr<TestServer> server;

private:
    size_t baselineThreads_ = 0;
};
