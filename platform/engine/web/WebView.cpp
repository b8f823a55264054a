/*
 * Loads pages over HTTP for a node that keeps a browser-like history and tells its listeners how
 * each load ended. The public calls set the history entry first, then fetch() sends the request,
 * and its callback hands the reply to answered(), which follows a redirect through fetch() again
 * or reports success or failure. One request at most is current, named by request_, where 0 means
 * none. Listeners may replace themselves or remove the view while they run, so callbacks are
 * copied and the view is retained around them.
 */
#include "engine/web/WebView.h"

#include <cctype>

#include "engine/Json.h"
#include "engine/Ref.h"
#include "engine/Trace.h"
#include "engine/net/HttpClient.h"

namespace eng {

namespace {
// Ten redirects are followed; an eleventh in a row is reported as a failure such as "HTTP 302".
constexpr int kMaxRedirects = 10;

void traceWeb(const char* op, const std::string& url) {
    TraceEvent("web").field("op", op).field("url", net::redact(url));
}
}  // namespace

WebView* WebView::create() { return makeAutoreleased<WebView>(); }

// The shared pointer is nulled before the cancel, so a reply callback that still runs finds no
// view to touch.
WebView::~WebView() {
    *self_ = nullptr;
    stopLoading();
}

// Entries ahead of the current one are dropped, as after going back: with three entries and index
// 1, two are kept, the new one is added and index becomes 2. Before the first load index -1 keeps
// none.
void WebView::commit(const std::string& url) {
    history_.resize(static_cast<size_t>(index_ + 1));
    history_.push_back(url);
    index_ = static_cast<int>(history_.size()) - 1;
}

bool WebView::mayNavigate(const std::string& url) {
    if (shouldStart_) {
        unsigned epoch = epoch_;
        auto cb = shouldStart_;  // the listener may replace itself
        if (!cb(this, url)) {
            traceWeb("refused", url);
            return false;
        }
        // onExit() raises epoch_, so a changed value means the view left the stage during the
        // call, even if it is back by now.
        if (epoch != epoch_) return false;  // the listener took the view off the stage
    }
    traceWeb("navigate", url);
    return true;
}

// The listener is not asked here, unlike for links and redirects. The entry is committed at once,
// so getURL() gives the new address before any answer.
void WebView::loadURL(const std::string& url) {
    traceWeb("load", url);
    commit(url);
    fetch(url, 0);
}

void WebView::reload() {
    if (index_ < 0) {
        log("web view: reload asked before any page was loaded");
        return;
    }
    traceWeb("load", getURL());
    fetch(getURL(), 0);
}

// The entry left behind stays in the history until the next commit().
void WebView::goBack() {
    if (!canGoBack()) return;
    --index_;
    traceWeb("load", getURL());
    fetch(getURL(), 0);
}

void WebView::stopLoading() {
    if (request_ == 0) return;
    net::HttpClient::getInstance()->cancel(request_);
    request_ = 0;
}

bool WebView::simulateNavigation(const std::string& url) {
    if (!isRunning()) {
        log("web view: navigation to %s ignored: the view is not on the stage", net::redact(url).c_str());
        return false;
    }
    RefPtr<WebView> keep(this);
    if (!mayNavigate(url)) return false;
    commit(url);
    fetch(url, 0);
    return true;
}

namespace {

// The text of a page's <title>, blanks folded; "" when it has none.
std::string pageTitle(const std::string& body) {
    // Only the first 64 KB are searched. Lowering case byte by byte keeps the length, so positions
    // found here also fit body.
    std::string lower(body.substr(0, 64 * 1024));
    for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    size_t open = lower.find("<title");
    if (open == std::string::npos || (open = lower.find('>', open)) == std::string::npos) return "";
    size_t close = lower.find("</title", ++open);
    if (close == std::string::npos) return "";
    std::string out;
    // Leading blanks are skipped and runs become one space: "\n My  Page " gives "My Page". The
    // length stops at 200 bytes.
    for (size_t i = open; i < close && out.size() < 200; ++i) {
        char c = body[i];
        if (std::isspace(static_cast<unsigned char>(c))) {
            if (!out.empty() && out.back() != ' ') out.push_back(' ');
        } else {
            out.push_back(c);
        }
    }
    while (!out.empty() && out.back() == ' ') out.pop_back();
    return out;
}

}  // namespace

void WebView::fetch(const std::string& url, int redirects) {
    // A new load replaces the one under way, whose outcome is then not reported.
    stopLoading();
    net::HttpRequest req;
    req.url = url;
    req.followRedirects = false;  // each redirect is offered to the listener
    req.traced = false;
    req.activity = "web";
    std::weak_ptr<WebView*> weak = self_;
    request_ = net::HttpClient::getInstance()->send(req, [weak, url, redirects](const net::HttpResponse& res) {
        auto self = weak.lock();
        if (!self || !*self) return;
        (*self)->title_ = pageTitle(res.body);
        (*self)->answered(url, redirects, res.succeed, res.responseCode, res.redirectUrl, res.error);
    });
}

void WebView::answered(const std::string& url, int redirects, bool succeed, long status,
                       const std::string& redirectUrl, const std::string& error) {
    // Cleared before any listener runs, so isLoading() is already false there and a new load can
    // be started.
    request_ = 0;
    RefPtr<WebView> keep(this);  // a listener may remove the view
    if (succeed && status >= 300 && status < 400 && !redirectUrl.empty() && redirects < kMaxRedirects) {
        // A refused redirect ends the load here, with neither the finish nor the fail listener
        // called.
        if (!mayNavigate(redirectUrl)) return;
        if (index_ >= 0) history_[static_cast<size_t>(index_)] = redirectUrl;  // a redirect adds no entry
        fetch(redirectUrl, redirects + 1);
        return;
    }
    if (succeed && status >= 200 && status < 300) {
        failure_.clear();
        traceWeb("finished", url);
        if (auto cb = didFinish_) cb(this, url);
        return;
    }
    traceWeb("failed", url);
    std::string why = !succeed ? error : "HTTP " + std::to_string(status);
    failure_ = why;
    log("web view: loading %s failed: %s", net::redact(url).c_str(), why.c_str());
    if (auto cb = didFail_) cb(this, url);
}

// The epoch tells a running mayNavigate() of the departure; the cancel keeps a pending load from
// reporting.
void WebView::onExit() {
    Node::onExit();
    ++epoch_;
    stopLoading();
}

void WebView::describe(JsonWriter& w) const {
    w.key("web").beginObject();
    w.field("url", net::redact(getURL()));
    w.field("history", history_.size());
    w.field("loading", isLoading());
    w.endObject();
}

WebView* WebView::findShown(Node* root) {
    if (!root) return nullptr;
    WebView* found = nullptr;
    visitInDrawOrder(root, [&](Node* n) {
        auto* v = dynamic_cast<WebView*>(n);
        if (!v) return;
        // Each ancestor up to and including root must be visible. Later nodes in draw order
        // overwrite found, so the topmost one wins.
        for (Node* p = v; p; p = p->getParent()) {
            if (!p->isVisible()) return;
            if (p == root) break;
        }
        found = v;
    });
    return found;
}

}  // namespace eng
