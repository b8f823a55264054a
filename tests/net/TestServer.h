// A small HTTP server on 127.0.0.1 and an ephemeral port, for the network tests. Each route
// answers as told: status, body, a Content-Length that lies, a stall before or inside the body.
// stop() (or the destructor) ends every connection and joins every thread.
#pragma once

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

class TestServer {
public:
    struct Reply {
        int status = 200;
        std::string body;
        std::vector<std::string> headers;  // extra header lines
        long contentLength = -1;           // declared length; -1: the body's size
        bool sendLength = true;            // false: no Content-Length, the body ends when the server closes
        size_t sendBytes = std::string::npos;  // body bytes sent before stalling or closing
        bool sendHeaders = true;
        bool stall = false;  // after what was sent, hold the connection until the client leaves
    };

    TestServer() {
        listenFd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        int one = 1;
        ::setsockopt(listenFd_, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        addr.sin_port = 0;
        ::bind(listenFd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
        ::listen(listenFd_, 64);
        socklen_t len = sizeof addr;
        ::getsockname(listenFd_, reinterpret_cast<sockaddr*>(&addr), &len);
        port_ = ntohs(addr.sin_port);
        if (::pipe2(stopPipe_, O_CLOEXEC) != 0) stopPipe_[0] = stopPipe_[1] = -1;
        acceptThread_ = std::thread([this] { acceptLoop(); });
    }
    ~TestServer() { stop(); }
    TestServer(const TestServer&) = delete;
    TestServer& operator=(const TestServer&) = delete;

    void route(const std::string& path, Reply r) {
        std::lock_guard<std::mutex> lock(m_);
        routes_[path] = std::move(r);
    }
    std::string url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(port_) + path; }
    int port() const { return port_; }
    int hits(const std::string& path) {
        std::lock_guard<std::mutex> lock(m_);
        return hits_[path];
    }
    // The request lines and headers received for a path, last request first.
    std::string lastRequest(const std::string& path) {
        std::lock_guard<std::mutex> lock(m_);
        return requests_[path];
    }
    // Connections holding still after sending what their route allows.
    int stalled() const { return stalled_.load(); }

    void stop() {
        if (!acceptThread_.joinable()) return;
        char c = 1;
        (void)!::write(stopPipe_[1], &c, 1);
        acceptThread_.join();
        std::vector<std::thread> conns;
        {
            std::lock_guard<std::mutex> lock(m_);
            conns.swap(connections_);
        }
        for (auto& t : conns) t.join();
        ::close(listenFd_);
        ::close(stopPipe_[0]);
        ::close(stopPipe_[1]);
    }

    // A port on which nothing listens: connecting there is refused.
    static int closedPort() {
        int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
        socklen_t len = sizeof addr;
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
        ::close(fd);
        return ntohs(addr.sin_port);
    }

private:
    // Waits until fd is readable; false when the server stops first.
    bool waitReadable(int fd) {
        pollfd p[2] = {{fd, POLLIN, 0}, {stopPipe_[0], POLLIN, 0}};
        while (true) {
            int n = ::poll(p, 2, -1);
            if (n < 0) continue;
            if (p[1].revents) return false;
            if (p[0].revents) return true;
        }
    }

    void acceptLoop() {
        while (waitReadable(listenFd_)) {
            int fd = ::accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC);
            if (fd < 0) continue;
            std::lock_guard<std::mutex> lock(m_);
            connections_.emplace_back([this, fd] { serve(fd); });
        }
    }

    void sendAll(int fd, const std::string& s) {
        size_t off = 0;
        while (off < s.size()) {
            ssize_t n = ::send(fd, s.data() + off, s.size() - off, MSG_NOSIGNAL);
            if (n <= 0) return;
            off += static_cast<size_t>(n);
        }
    }

    void serve(int fd) {
        std::string req;
        char buf[4096];
        while (req.find("\r\n\r\n") == std::string::npos) {
            if (!waitReadable(fd)) {
                ::close(fd);
                return;
            }
            ssize_t n = ::recv(fd, buf, sizeof buf, 0);
            if (n <= 0) {
                ::close(fd);
                return;
            }
            req.append(buf, static_cast<size_t>(n));
        }
        auto sp1 = req.find(' ');
        auto sp2 = req.find(' ', sp1 + 1);
        std::string target = req.substr(sp1 + 1, sp2 - sp1 - 1);
        std::string path = target.substr(0, target.find('?'));
        Reply r;
        {
            std::lock_guard<std::mutex> lock(m_);
            ++hits_[path];
            requests_[path] = req;
            auto it = routes_.find(path);
            if (it != routes_.end())
                r = it->second;
            else
                r = Reply{404, "not found"};
        }
        if (r.sendHeaders) {
            std::string head = "HTTP/1.1 " + std::to_string(r.status) + " X\r\n";
            long len = r.contentLength >= 0 ? r.contentLength : static_cast<long>(r.body.size());
            if (r.sendLength) head += "Content-Length: " + std::to_string(len) + "\r\n";
            head += "Connection: close\r\n";
            for (auto& h : r.headers) head += h + "\r\n";
            head += "\r\n";
            sendAll(fd, head);
            sendAll(fd, r.body.substr(0, r.sendBytes));
        }
        if (r.stall) {
            ++stalled_;
            // Holds still until the client gives up or the server stops.
            while (waitReadable(fd)) {
                if (::recv(fd, buf, sizeof buf, 0) <= 0) break;
            }
            --stalled_;
        }
        ::shutdown(fd, SHUT_RDWR);
        ::close(fd);
    }

    int listenFd_ = -1;
    int stopPipe_[2] = {-1, -1};
    int port_ = 0;
    std::thread acceptThread_;
    std::mutex m_;
    std::vector<std::thread> connections_;
    std::map<std::string, Reply> routes_;
    std::map<std::string, int> hits_;
    std::map<std::string, std::string> requests_;
    std::atomic<int> stalled_{0};
};
