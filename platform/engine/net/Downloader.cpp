/*
 * Turns a download into a transfer on the network thread and, once its result is handed back,
 * moves the finished temporary file to its destination, runs the content check and calls one of
 * the two callbacks. The downloader and its transfers' callbacks meet in a shared Core: the
 * callbacks hold it weakly and look there for the owner, so a result that comes after the
 * destructor finds nobody to report to.
 */
#include "engine/net/Downloader.h"

#include <unistd.h>

#include <cstdio>
#include <set>

#include "engine/Trace.h"
#include "engine/net/Transfer.h"

namespace eng::net {

struct Downloader::Core {
    Downloader* owner = nullptr;  // null once the downloader is gone
    // Ids of the transfers started and not yet handed back; each callback removes its own.
    std::set<uint64_t> transfers;
};

Downloader::Downloader() : Downloader(defaultLimits()) {}

Downloader::Downloader(const Limits& limits) : core_(std::make_shared<Core>()), limits_(limits) {
    core_->owner = this;
}

Downloader::~Downloader() {
    // Cancelling only marks a transfer; its callback still runs later with `abandoned` set and
    // removes the temporary file.
    core_->owner = nullptr;
    for (uint64_t id : core_->transfers) detail::cancel(id);
    core_->transfers.clear();
}

size_t Downloader::runningTasks() const { return core_->transfers.size(); }

namespace {
int errorCodeOf(detail::Failure f) {
    switch (f) {
        case detail::Failure::Address: return Downloader::ERROR_ADDRESS;
        case detail::Failure::File: return Downloader::ERROR_FILE;
        case detail::Failure::TooLarge: return Downloader::ERROR_TOO_LARGE;
        default: return Downloader::ERROR_NETWORK;
    }
}
}  // namespace

std::shared_ptr<const DownloadTask> Downloader::createDownloadFileTask(const std::string& srcUrl,
                                                                       const std::string& storagePath,
                                                                       const std::string& identifier) {
    auto task = std::make_shared<DownloadTask>(DownloadTask{identifier, srcUrl, storagePath});
    detail::TransferRequest req;
    req.kind = "download";
    req.url = srcUrl;
    req.limits = limits_;
    req.destination = storagePath;
    req.maxBytes = maxBytes_;
    req.detail = "-> " + storagePath + " (id " + identifier + ")";
    if (storagePath.empty()) req.url.clear();  // fails as a bad address: nowhere to put it

    std::weak_ptr<Core> weak = core_;
    // The callback needs the id that start() has yet to return, so both share this cell. It is
    // filled before the callback can run, as results are handed over at a later frame.
    auto id = std::make_shared<uint64_t>(0);
    *id = detail::start(std::move(req), [weak, task, id](detail::TransferResult& r, bool abandoned) {
        auto core = weak.lock();
        // Before any user callback, so runningTasks() no longer counts this task when user code
        // asks.
        if (core) core->transfers.erase(*id);
        if (abandoned || !core || !core->owner) {
            if (!r.tempFile.empty()) ::unlink(r.tempFile.c_str());
            return;
        }
        int code = 0;
        std::string error = r.error;
        if (r.failure != detail::Failure::None) {
            code = errorCodeOf(r.failure);
        } else if (r.status != 200) {
            if (!r.tempFile.empty()) ::unlink(r.tempFile.c_str());
            code = ERROR_HTTP_STATUS;
            error = "HTTP " + std::to_string(r.status);
        } else if (std::rename(r.tempFile.c_str(), task->storagePath.c_str()) != 0) {
            ::unlink(r.tempFile.c_str());
            code = ERROR_FILE;
            error = "cannot move the download into place";
        }
        // With an empty path the transfer has already failed for its cleared address; the caller
        // hears ERROR_FILE rather than ERROR_ADDRESS.
        if (task->storagePath.empty()) {
            code = ERROR_FILE;
            error = "no destination path";
        }
        if (code == 0 && core->owner->checkContent) {
            // A copy, since the check may destroy the downloader and with it the member being run.
            // `core` keeps the Core alive for the test of `owner` after it.
            auto check = core->owner->checkContent;
            std::string why;
            if (!check(*task, why)) {
                ::unlink(task->storagePath.c_str());
                code = ERROR_CONTENT;
                error = why.empty() ? "the content failed the check" : why;
            }
            if (!core->owner) return;  // the check destroyed the downloader
        }
        TraceEvent("download")
            .field("url", redact(task->requestURL))
            .field("path", task->storagePath)
            .field("id", task->identifier)
            .field("ok", code == 0);
        // Copies: the callback may destroy this downloader.
        Downloader* d = core->owner;
        if (code == 0) {
            auto cb = d->onFileTaskSuccess;
            if (cb) cb(*task);
        } else {
            log("download %s of %s to %s failed: %s", task->identifier.c_str(), redact(task->requestURL).c_str(),
                task->storagePath.c_str(), error.c_str());
            auto cb = d->onTaskError;
            if (cb) cb(*task, code, error);
        }
    });
    core_->transfers.insert(*id);
    return task;
}

}  // namespace eng::net
