/*
 * Runs transfers on one network thread and hands their results back on the main thread. start()
 * records an Entry and passes an Active to the thread, which drives it with libcurl's multi
 * interface; finish() stores the result and queues the id, and pump(), posted to the director's
 * scheduler, calls the delivery. The two threads meet in the Hub's members under `m_`, and
 * deliveries run without that lock, so they may start or cancel transfers. Cancelling only sets a
 * flag: the entry still comes through pump() or shutdown(), marked abandoned.
 */
#include "engine/net/Transfer.h"

#include <curl/curl.h>
#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

#include "engine/Director.h"
#include "engine/SceneRegistry.h"
#include "engine/Scheduler.h"
#include "engine/Trace.h"
#include "engine/net/CurlLib.h"
#include "engine/net/NetActivity.h"

namespace eng::net {
namespace detail {
namespace {

// What the main thread keeps of one transfer, from start() until pump() or shutdown() takes it
// out. Read and written under `m_` while it is in the map.
struct Entry {
    std::string kind, url, detail;  // url redacted
    Delivery deliver;
    bool cancelled = false;
    bool done = false;
    TransferResult result;
};

// The network thread's side of one transfer.
struct Active {
    uint64_t id = 0;
    TransferRequest req;
    CURL* easy = nullptr;
    curl_slist* headers = nullptr;
    // -1 when the body goes to memory or is dropped; otherwise the open temporary file, closed by
    // finish().
    int fd = -1;
    std::string tempFile;
    uint64_t written = 0;  // body bytes in the temporary file
    std::string body;
    // These two flags keep the reason for a short return from onWrite, which libcurl reports with
    // one and the same error code.
    bool writeFailed = false;
    bool tooBig = false;
    // The easy handle writes here, so the Active must outlive it.
    char errbuf[CURL_ERROR_SIZE] = {};
};

// Called by libcurl on the network thread for each piece of the body. Returning `len` continues
// the transfer; returning 0 for a non-empty piece makes libcurl end it with an error, which
// finish() explains from the flags.
size_t onWrite(char* data, size_t size, size_t count, void* user) {
    auto* a = static_cast<Active*>(user);
    size_t len = size * count;
    if (a->fd >= 0) {
        // Counted as curl hands the body over, that is after decoding: a small compressed
        // answer cannot inflate past the limit.
        if (a->req.maxBytes > 0 && (a->written + len > a->req.maxBytes || a->written + len < a->written)) {
            a->tooBig = true;
            return 0;
        }
        // With a limit of 100 and 90 bytes written, a piece of 20 was refused above, as 110 is
        // past the limit; one of 10 still fits.
        a->written += len;
        size_t left = len;
        // write() may take less than it was given, so the loop goes on from the first byte not yet
        // written.
        while (left > 0) {
            ssize_t n = ::write(a->fd, data + (len - left), left);
            if (n < 0) {
                a->writeFailed = true;
                return 0;
            }
            left -= static_cast<size_t>(n);
        }
        return len;
    }
    // Nobody reads it: nothing is kept.
    if (!a->req.keepBody) return len;
    // A limit of 0 does not mean unlimited here, as it does for a file: kMaxBodyInMemory holds in
    // either case.
    const uint64_t limit = a->req.maxBytes > 0 ? std::min(a->req.maxBytes, kMaxBodyInMemory) : kMaxBodyInMemory;
    if (a->body.size() + len > limit) {
        a->tooBig = true;
        return 0;
    }
    a->body.append(data, len);
    return len;
}

// Rounds to the nearest millisecond: 0.25 gives 250. Zero and negative times give 0, which libcurl
// takes as no limit for the total time and as its own default for connecting.
long toMillis(double seconds) { return seconds > 0 ? static_cast<long>(seconds * 1000 + 0.5) : 0; }

// Runs when the last copy of the posted pump function goes away. If it never ran, the scheduler
// holding it was destroyed, which means the director was reset.
struct PumpToken {
    // Set just before pump() runs, so the destructor can tell a pump that ran from one that was
    // dropped.
    bool ran = false;
    ~PumpToken();
};

class Hub {
public:
    // Never destroyed: the process's exit joins the thread through an atexit handler instead.
    static Hub& get() {
        static Hub* hub = new Hub();
        return *hub;
    }

    // Main thread. Whatever the outcome, the delivery is left to a later pump(): a request that
    // cannot run is stored as already answered, and the rest go to the network thread. Ids count
    // up from 1, so 0 names no transfer.
    uint64_t start(TransferRequest req, Delivery deliver) {
        Entry e;
        e.kind = req.kind;
        e.url = redact(req.url);
        e.detail = req.detail;
        e.deliver = std::move(deliver);
        if (req.userAgent.empty()) req.userAgent = RunnerHooks::get().userAgent;
        // A host under .invalid is answered before the address is read, which would load libcurl.
        const std::string scheme = urlScheme(req.url);
        const bool unreachable = (scheme == "http" || scheme == "https") && hostNeverResolves(req.url);
        // The order matters: the .invalid test needs no libcurl, and a true result skips
        // isFetchableUrl(), which may load it.
        const bool fetchable = unreachable || isFetchableUrl(req.url);
        const bool noCurl = fetchable && !unreachable && !curl().loaded;
        // Before the lock below, because the sweep takes `m_` itself and the mutex is not
        // recursive.
        if (fetchable && !unreachable && !noCurl && !req.destination.empty()) removeStaleTempFiles(req.destination);
        uint64_t id;
        {
            std::lock_guard<std::mutex> lock(m_);
            id = nextId_++;
            if (!fetchable || unreachable || noCurl) {
                e.done = true;
                e.result.failure = fetchable ? Failure::Network : Failure::Address;
                e.result.error = !fetchable    ? "not an http or https address"
                                 : unreachable ? "the host is under .invalid and never resolves"
                                               : curl().error;
                entries_.emplace(id, std::move(e));
                completed_.push_back(id);
            } else {
                entries_.emplace(id, std::move(e));
                // The entry and the Active go in under one lock, because the thread treats an id
                // without an entry as cancelled. The thread owns the Active once it has taken it,
                // and finish() deletes it.
                auto* a = new Active();
                a->id = id;
                a->req = std::move(req);
                pending_.push_back(a);
                // Creates `multi_` when no thread is running, so it must come before the wakeup.
                ensureThreadLocked();
                curl().multi_wakeup(multi_);
            }
        }
        arm();
        return id;
    }

    // Only marks the entry; the thread stops the transfer when it next looks, and pump() later
    // delivers it as abandoned. This holds even for an answer already waiting. Unknown ids and
    // repeated calls do nothing.
    void cancel(uint64_t id) {
        std::lock_guard<std::mutex> lock(m_);
        auto it = entries_.find(id);
        if (it == entries_.end() || it->second.cancelled) return;
        it->second.cancelled = true;
        if (multi_) curl().multi_wakeup(multi_);
    }

    // Stops everything and waits for it: flag, join, then clean up. It can be called with nothing
    // running, and it resets `stop_` so that a later start() can make a new thread.
    void shutdown() {
        std::thread t;
        {
            std::lock_guard<std::mutex> lock(m_);
            for (auto& [id, e] : entries_) e.cancelled = true;
            stop_ = true;
            if (multi_) curl().multi_wakeup(multi_);
            t = std::move(thread_);
        }
        // Joined without the lock: the thread needs `m_` to finish its transfers, and both would
        // otherwise wait for ever.
        if (t.joinable()) t.join();
        std::map<uint64_t, Entry> left;
        {
            std::lock_guard<std::mutex> lock(m_);
            // After the join, as the thread uses the multi handle until it ends.
            if (multi_) curl().multi_cleanup(multi_);
            multi_ = nullptr;
            stop_ = false;
            // Moved out so that the deliveries below run without the lock.
            left.swap(entries_);
            completed_.clear();
        }
        // The thread finished every transfer before it ended, so each one only needs its clean-up.
        for (auto& [id, e] : left) {
            if (e.deliver) e.deliver(e.result, true);
            released(e.result);
        }
    }

    size_t threads() {
        std::lock_guard<std::mutex> lock(m_);
        return thread_.joinable() ? 1 : 0;
    }

    size_t pending() {
        size_t n;
        {
            std::lock_guard<std::mutex> lock(m_);
            n = entries_.size();
        }
        // After lost() no pump is queued; asking for the count posts one again, so abandoned
        // entries still get collected.
        arm();
        return n;
    }

    std::vector<Activity> activity() {
        std::vector<Activity> out;
        {
            std::lock_guard<std::mutex> lock(m_);
            for (auto& [id, e] : entries_)
                if (!e.cancelled) out.push_back({e.kind, e.url, e.detail, e.done});
        }
        arm();
        return out;
    }

    // The director the pump was posted to is gone: what was started under it is abandoned.
    void lost() {
        armed_ = false;
        std::lock_guard<std::mutex> lock(m_);
        for (auto& [id, e] : entries_) e.cancelled = true;
        if (multi_) curl().multi_wakeup(multi_);
    }

    void pump() {
        // Cleared first, so that a start() made by a delivery, or the arm() at the end, can post
        // the next pump.
        armed_ = false;
        size_t n;
        {
            std::lock_guard<std::mutex> lock(m_);
            // The count is fixed here: answers that arrive during the loop wait for a later pump.
            // A delivery that restarts a failing request thus gets one try per pump instead of
            // looping within the frame.
            n = completed_.size();
        }
        // A replay delivers only what its recording reached, in the recording's order.
        std::vector<uint64_t> ranked;
        if (rank_) {
            std::lock_guard<std::mutex> lock(m_);
            // A negative rank leaves the id in `completed_` for a later pump. rank_ runs under
            // `m_` here, so it must not call functions that lock it, such as isAnswerWaiting().
            for (uint64_t id : completed_)
                if (rank_(id) >= 0) ranked.push_back(id);
            // With ids 5, 3, 4 waiting and ranks 2, -1, 0, this gives 4, 5 and leaves 3. Equal
            // ranks keep the order in which the answers came in.
            std::stable_sort(ranked.begin(), ranked.end(), [this](uint64_t a, uint64_t b) { return rank_(a) < rank_(b); });
            n = ranked.size();
        }
        // One at a time: a delivery may cancel a transfer whose answer is also waiting.
        for (size_t i = 0; i < n; ++i) {
            Entry e;
            uint64_t id;
            {
                std::lock_guard<std::mutex> lock(m_);
                if (completed_.empty()) break;
                id = rank_ ? ranked[i] : completed_.front();
                auto at = std::find(completed_.begin(), completed_.end(), id);
                if (at == completed_.end()) continue;
                completed_.erase(at);
                auto it = entries_.find(id);
                if (it == entries_.end()) continue;
                // Out of the map before the delivery, which runs without the lock and may itself
                // call start() or cancel().
                e = std::move(it->second);
                entries_.erase(it);
            }
            if (delivered_) delivered_(id);
            if (e.deliver) e.deliver(e.result, e.cancelled);
            // After the delivery, not before: until the file has been moved or removed, its name
            // must stay listed or the stale-file sweep could delete it.
            released(e.result);
        }
        arm();
    }

    void setHooks(std::function<void(uint64_t)> delivered, std::function<long(uint64_t)> rank) {
        delivered_ = std::move(delivered);
        rank_ = std::move(rank);
    }

    bool waiting(uint64_t id) {
        std::lock_guard<std::mutex> lock(m_);
        return std::find(completed_.begin(), completed_.end(), id) != completed_.end();
    }

private:
    static constexpr const char* kTempSuffix = ".part-";

    // The delivery has moved the body into place or removed it.
    void released(const TransferResult& r) {
        // Needs the name still in the result, so a delivery must not move `tempFile` out.
        if (r.tempFile.empty()) return;
        std::lock_guard<std::mutex> lock(m_);
        liveTempFiles_.erase(r.tempFile);
    }

    // Keeps one pump on the main-thread queue while any transfer is uncollected.
    void arm() {
        if (armed_) return;
        {
            std::lock_guard<std::mutex> lock(m_);
            if (entries_.empty()) return;
        }
        armed_ = true;
        // Shared, because the posted function may be copied; the destructor runs with the last
        // copy.
        auto token = std::make_shared<PumpToken>();
        Director::getInstance()->getScheduler()->performFunctionInMainThread([token] {
            token->ran = true;
            Hub::get().pump();
        });
    }

    void ensureThreadLocked() {
        // shutdown() moves `thread_` out, so the next start() gets past this line and builds a
        // fresh multi handle and thread.
        if (thread_.joinable()) return;
        static bool atExitSet = false;
        if (!atExitSet) {
            // After curl_global_init (the loading), so it runs before the TLS library's own exit
            // clean-up.
            atExitSet = true;
            std::atexit([] { Hub::get().shutdown(); });
        }
        stop_ = false;
        multi_ = curl().multi_init();
        thread_ = std::thread([this, multi = multi_] { run(multi); });
    }

    bool isCancelled(uint64_t id) {
        std::lock_guard<std::mutex> lock(m_);
        auto it = entries_.find(id);
        return it == entries_.end() || it->second.cancelled;
    }

    // Main thread. Temporary files of `destination` that no transfer of this process holds: a
    // run killed mid-download leaves its body behind, and nothing else would ever remove it.
    void removeStaleTempFiles(const std::string& destination) {
        namespace fs = std::filesystem;
        fs::path dest(destination);
        fs::path folder = dest.has_parent_path() ? dest.parent_path() : fs::path(".");
        const std::string prefix = dest.filename().string() + kTempSuffix;
        std::error_code ec;
        std::vector<fs::path> stale;
        for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
            std::string name = it->path().filename().string();
            // For a file named a.png the prefix is "a.png.part-", 11 characters, so a match has
            // 17.
            if (name.size() != prefix.size() + 6 || name.compare(0, prefix.size(), prefix) != 0) continue;
            stale.push_back(it->path());
        }
        std::lock_guard<std::mutex> lock(m_);
        for (auto& p : stale) {
            if (liveTempFiles_.count(p.string())) continue;
            std::error_code rmEc;
            // symlink_status() does not follow links, so a link or folder of that name is left
            // alone.
            if (fs::is_regular_file(fs::symlink_status(p, rmEc)) && fs::remove(p, rmEc))
                log("download to %s: removed the stale temporary file %s", destination.c_str(), p.c_str());
        }
    }

    // Network thread. Opens the temporary file, then builds the easy handle. On failure it fills
    // `fail` and returns false, and leaves whatever it has made to finish().
    bool setup(Active* a, TransferResult& fail) {
        const TransferRequest& r = a->req;
        if (!r.destination.empty()) {
            std::filesystem::path dest(r.destination);
            std::error_code ec;
            if (dest.has_parent_path()) std::filesystem::create_directories(dest.parent_path(), ec);
            // In the destination's own folder, so that the later rename stays on one file system.
            // mkostemp() overwrites the six X's, which makes `tmpl` the real name.
            std::string tmpl = r.destination + kTempSuffix + "XXXXXX";
            {
                // Made and listed as live at once: the stale-file sweep must never see it unlisted.
                std::lock_guard<std::mutex> lock(m_);
                a->fd = ::mkostemp(tmpl.data(), O_CLOEXEC);
                if (a->fd >= 0) liveTempFiles_.insert(tmpl);
            }
            if (a->fd < 0) {
                fail.failure = Failure::File;
                fail.error = "cannot create a file next to " + r.destination;
                return false;
            }
            a->tempFile = tmpl;
        }
        CURL* c = a->easy = curl().easy_init();
        if (!c) {
            fail.failure = Failure::Network;
            fail.error = "cannot start a transfer";
            return false;
        }
        curl().easy_setopt(c, CURLOPT_URL, r.url.c_str());
        // Keeps libcurl from using signals for its timeouts, which does not suit a process with
        // several threads.
        curl().easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
#if LIBCURL_VERSION_NUM >= 0x075500
        curl().easy_setopt(c, CURLOPT_PROTOCOLS_STR, "http,https");
        // Holds for redirects too, so a server cannot lead the transfer to another scheme.
        curl().easy_setopt(c, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
#else
        curl().easy_setopt(c, CURLOPT_PROTOCOLS, long(CURLPROTO_HTTP | CURLPROTO_HTTPS));
        curl().easy_setopt(c, CURLOPT_REDIR_PROTOCOLS, long(CURLPROTO_HTTP | CURLPROTO_HTTPS));
#endif
        curl().easy_setopt(c, CURLOPT_FOLLOWLOCATION, r.followRedirects ? 1L : 0L);
        curl().easy_setopt(c, CURLOPT_MAXREDIRS, 10L);
        curl().easy_setopt(c, CURLOPT_CONNECTTIMEOUT_MS, toMillis(r.limits.connectTimeout));
        curl().easy_setopt(c, CURLOPT_TIMEOUT_MS, toMillis(r.limits.totalTimeout));
        curl().easy_setopt(c, CURLOPT_LOW_SPEED_LIMIT, r.limits.lowSpeedBytes);
        curl().easy_setopt(c, CURLOPT_LOW_SPEED_TIME, r.limits.lowSpeedTime);
        curl().easy_setopt(c, CURLOPT_ERRORBUFFER, a->errbuf);
        curl().easy_setopt(c, CURLOPT_WRITEFUNCTION, &onWrite);
        curl().easy_setopt(c, CURLOPT_WRITEDATA, a);
        curl().easy_setopt(c, CURLOPT_USERAGENT, r.userAgent.c_str());
        curl().easy_setopt(c, CURLOPT_ACCEPT_ENCODING, "");
        // libcurl reads this list during the transfer and does not copy it; finish() frees it.
        for (auto& h : r.headers) a->headers = curl().slist_append(a->headers, h.c_str());
        if (a->headers) curl().easy_setopt(c, CURLOPT_HTTPHEADER, a->headers);
        return true;
    }

    static Failure classify(CURLcode rc) {
        switch (rc) {
            case CURLE_UNSUPPORTED_PROTOCOL:
            case CURLE_URL_MALFORMAT:
                return Failure::Address;
            default:
                return Failure::Network;
        }
    }

    // Network thread. `aborted`: cancelled or stopping; `rc` only counts when the transfer ran.
    void finish(Active* a, bool aborted, CURLcode rc, TransferResult r) {
        // A failure from setup() comes in through `r`; `rc` then says nothing and is skipped.
        if (!aborted && r.failure == Failure::None && a->easy) {
            if (rc == CURLE_OK) {
                curl().easy_getinfo(a->easy, CURLINFO_RESPONSE_CODE, &r.status);
                char* redirect = nullptr;
                if (curl().easy_getinfo(a->easy, CURLINFO_REDIRECT_URL, &redirect) == CURLE_OK && redirect)
                    r.redirectUrl = redirect;
            } else if (a->writeFailed) {
                // The flags are asked before `rc`, which would give just a general write error.
                r.failure = Failure::File;
                r.error = "cannot write " + a->tempFile;
            } else if (a->tooBig) {
                const uint64_t limit = a->fd >= 0 || (a->req.maxBytes > 0 && a->req.maxBytes < kMaxBodyInMemory)
                                           ? a->req.maxBytes
                                           : kMaxBodyInMemory;
                r.failure = Failure::TooLarge;
                r.error = "the answer is larger than the limit of " + std::to_string(limit) + " bytes";
            } else {
                r.failure = classify(rc);
                r.error = a->errbuf[0] ? a->errbuf : curl().easy_strerror(rc);
            }
        }
        if (aborted) {
            r.failure = Failure::Network;
            r.error = "abandoned";
        }
        if (a->fd >= 0) {
            // An answer such as 404 is not a failure here, but its body is dropped and the result
            // names no temporary file.
            bool keep = r.failure == Failure::None && r.status == 200;
            // Flushed before the rename that makes it visible. Should this or the close fail, the
            // file goes while `failure` stays None; the downloader's rename of an empty name then
            // fails and gives ERROR_FILE.
            if (keep && ::fsync(a->fd) != 0) keep = false;
            if (::close(a->fd) != 0) keep = false;
            if (keep) {
                r.tempFile = a->tempFile;
            } else {
                ::unlink(a->tempFile.c_str());
                std::lock_guard<std::mutex> lock(m_);
                liveTempFiles_.erase(a->tempFile);
            }
        } else if (r.failure == Failure::None) {
            r.body = std::move(a->body);  // a failed answer hands over no part of itself
        }
        // The order counts: the handle refers to the header list, the error buffer and the Active,
        // so it goes first.
        if (a->easy) curl().easy_cleanup(a->easy);
        curl().slist_free_all(a->headers);
        uint64_t id = a->id;
        delete a;
        std::lock_guard<std::mutex> lock(m_);
        auto it = entries_.find(id);
        if (it == entries_.end()) return;
        it->second.done = true;
        it->second.result = std::move(r);
        completed_.push_back(id);
    }

    // The network thread's loop. Each round takes over new transfers, starts those that may run,
    // drops cancelled ones, lets libcurl work, finishes what is done and then sleeps in the poll.
    void run(CURLM* multi) {
        // A peer that closes early must not take the process down with SIGPIPE.
        sigset_t set;
        sigemptyset(&set);
        sigaddset(&set, SIGPIPE);
        pthread_sigmask(SIG_BLOCK, &set, nullptr);

        std::map<CURL*, Active*> running;
        // Made and not yet started, in the order they were made.
        std::deque<Active*> waiting;
        size_t requestsRunning = 0;
        auto isRequest = [](const Active* a) { return a->req.kind == "http"; };
        for (;;) {
            std::vector<Active*> made;
            bool stopping;
            {
                std::lock_guard<std::mutex> lock(m_);
                made.swap(pending_);
                // Read together with `pending_`, so a stopping round has every Active handed over
                // so far and leaves none behind.
                stopping = stop_;
            }
            waiting.insert(waiting.end(), made.begin(), made.end());
            // Each menu build sends a view report per unit: however many pile up, only a few
            // hold a connection (and a descriptor) at once; the others wait their turn.
            std::vector<Active*> adds;
            for (auto it = waiting.begin(); it != waiting.end();) {
                Active* a = *it;
                const bool cancelled = stopping || isCancelled(a->id);
                // Over the limit a request is passed by, not waited for: downloads and web loads
                // behind it can still start.
                if (!cancelled && isRequest(a) && requestsRunning >= kMaxRequestsInFlight) {
                    ++it;
                    continue;
                }
                it = waiting.erase(it);
                if (cancelled) {
                    finish(a, true, CURLE_OK, {});
                    continue;
                }
                // Counted at once, so the limit also holds among the requests chosen in this
                // round.
                if (isRequest(a)) ++requestsRunning;
                adds.push_back(a);
            }
            for (Active* a : adds) {
                TransferResult fail;
                if (!setup(a, fail)) {
                    if (isRequest(a)) --requestsRunning;
                    finish(a, false, CURLE_OK, std::move(fail));
                    continue;
                }
                curl().multi_add_handle(multi, a->easy);
                running[a->easy] = a;
            }
            for (auto it = running.begin(); it != running.end();) {
                if (stopping || isCancelled(it->second->id)) {
                    // A handle must leave the multi handle before finish() cleans it up.
                    curl().multi_remove_handle(multi, it->first);
                    if (isRequest(it->second)) --requestsRunning;
                    finish(it->second, true, CURLE_OK, {});
                    it = running.erase(it);
                } else {
                    ++it;
                }
            }
            if (stopping) break;
            int still = 0;
            curl().multi_perform(multi, &still);
            int left = 0;
            bool freed = false;
            while (CURLMsg* msg = curl().multi_info_read(multi, &left)) {
                if (msg->msg != CURLMSG_DONE) continue;
                CURL* easy = msg->easy_handle;
                // Copied now: `msg` is no longer valid once the handle is removed.
                CURLcode rc = msg->data.result;
                curl().multi_remove_handle(multi, easy);
                auto it = running.find(easy);
                if (it == running.end()) continue;
                Active* a = it->second;
                running.erase(it);
                if (isRequest(a)) {
                    --requestsRunning;
                    freed = true;
                }
                finish(a, false, rc, {});
            }
            // A request waits for the place just freed: start it now, not after the poll.
            if (freed && !waiting.empty()) continue;
            // Ends early on socket activity or a wakeup. A wakeup sent before this call still ends
            // it at once, so a start or cancel is not left waiting for the full second.
            curl().multi_poll(multi, nullptr, 0, 1000, nullptr);
        }
    }

    // Guards the members below down to `nextId_`. Not held while a delivery runs.
    std::mutex m_;
    std::map<uint64_t, Entry> entries_;
    std::deque<uint64_t> completed_;
    std::vector<Active*> pending_;
    std::set<std::string> liveTempFiles_;  // made by a transfer and not yet moved or removed
    bool stop_ = false;
    // Null until the first thread starts and again after shutdown().
    CURLM* multi_ = nullptr;
    std::thread thread_;
    uint64_t nextId_ = 1;
    bool armed_ = false;  // main thread only
    std::function<void(uint64_t)> delivered_;  // main thread only
    std::function<long(uint64_t)> rank_;
};

PumpToken::~PumpToken() {
    if (!ran) Hub::get().lost();
}

}  // namespace

uint64_t start(TransferRequest req, Delivery deliver) { return Hub::get().start(std::move(req), std::move(deliver)); }
void cancel(uint64_t id) { Hub::get().cancel(id); }

}  // namespace detail

void shutdown() { detail::Hub::get().shutdown(); }
size_t workerThreadCount() { return detail::Hub::get().threads(); }
size_t pendingTransfers() { return detail::Hub::get().pending(); }

std::vector<Activity> inFlight() { return detail::Hub::get().activity(); }

void setDeliveryHooks(std::function<void(uint64_t)> delivered, std::function<long(uint64_t)> rank) {
    detail::Hub::get().setHooks(std::move(delivered), std::move(rank));
}

bool isAnswerWaiting(uint64_t number) { return detail::Hub::get().waiting(number); }
// Goes through activity(), so it leaves out cancelled transfers and posts the pump again where
// needed.
size_t inFlightCount() { return inFlight().size(); }

std::string describeInFlight() {
    std::string out;
    for (auto& a : inFlight()) {
        if (!out.empty()) out += "; ";
        out += a.kind + " " + a.url;
        if (!a.detail.empty()) out += " " + a.detail;
        if (a.undelivered) out += " (answered, waiting for a frame)";
    }
    return out;
}

}  // namespace eng::net
