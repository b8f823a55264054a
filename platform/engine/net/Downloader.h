// File downloads: each task fetches one address into one file. The file is replaced only when the
// whole body arrived with status 200 (a 206 is a part, never the whole) and passed the
// downloader's check, if it has one; until then the body grows in a temporary file beside it
// (the destination's name + ".part-" + six characters), and a failed or abandoned task leaves
// nothing behind. Starting a task removes the temporary files of its destination that a killed
// run left. A body past the downloader's byte limit fails the task. Results arrive on the main
// thread at a later frame, never inside createDownloadFileTask.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "engine/net/Net.h"

namespace eng::net {

struct DownloadTask {
    std::string identifier;
    std::string requestURL;
    std::string storagePath;
};

// Owned by its user. Destroying it abandons its tasks: no callback arrives for them, ever.
// Main thread only.
class Downloader {
public:
    enum Error : int {
        ERROR_NETWORK = 1,      // no connection, timeout, body cut short
        ERROR_HTTP_STATUS = 2,  // the server answered with a status other than 200
        ERROR_FILE = 3,         // the destination or its temporary file could not be written
        ERROR_ADDRESS = 4,      // not an http or https address, or malformed
        ERROR_TOO_LARGE = 5,    // the body, decoded, is longer than the byte limit
        ERROR_CONTENT = 6,      // the body arrived whole and failed the check
    };

    static Limits defaultLimits() { return Limits{}; }
    // The most bytes a body may have, counted after decompression: far above any picture or
    // catalogue, far below a full disk.
    static constexpr uint64_t kDefaultMaxBytes = uint64_t(16) << 20;

    Downloader();
    explicit Downloader(const Limits& limits);
    ~Downloader();
    Downloader(const Downloader&) = delete;
    Downloader& operator=(const Downloader&) = delete;

    std::shared_ptr<const DownloadTask> createDownloadFileTask(const std::string& srcUrl,
                                                               const std::string& storagePath,
                                                               const std::string& identifier = "");
    // Tasks started and not yet reported.
    size_t runningTasks() const;
    // The byte limit of the tasks started from now on (0: none).
    void setMaxBytes(uint64_t bytes) { maxBytes_ = bytes; }
    uint64_t maxBytes() const { return maxBytes_; }

    // Run on the whole body before it counts (in place, under the destination's name): false,
    // with the reason in `why`, removes the file and fails the task with ERROR_CONTENT. The
    // trace then shows the download as failed: the outcome that counts.
    std::function<bool(const DownloadTask& task, std::string& why)> checkContent;
    std::function<void(const DownloadTask& task)> onFileTaskSuccess;
    std::function<void(const DownloadTask& task, int errorCode, const std::string& errorStr)> onTaskError;

private:
    struct Core;
    std::shared_ptr<Core> core_;
    Limits limits_;
    uint64_t maxBytes_ = kDefaultMaxBytes;
};

}  // namespace eng::net
