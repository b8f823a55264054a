// A web page inside the game. Headless: a load fetches the address over HTTP and reports the
// page finished (2xx) or failed; nothing is drawn. Loads started before the view is on the stage
// are reported; a view taken off the stage (or destroyed) reports nothing more.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/Node.h"

namespace eng {

class WebView : public Node {
public:
    // The answer decides whether the view follows a link or a redirect (false refuses it).
    using ShouldStartLoadingCallback = std::function<bool(WebView* sender, const std::string& url)>;
    using LoadCallback = std::function<void(WebView* sender, const std::string& url)>;

    static WebView* create();
    ~WebView() override;

    void loadURL(const std::string& url);
    void reload();
    void stopLoading();
    bool canGoBack() const { return index_ > 0; }
    void goBack();
    void setScalesPageToFit(bool fit) { scalesPageToFit_ = fit; }
    bool getScalesPageToFit() const { return scalesPageToFit_; }

    void setOnShouldStartLoading(ShouldStartLoadingCallback cb) { shouldStart_ = std::move(cb); }
    void setOnDidFinishLoading(LoadCallback cb) { didFinish_ = std::move(cb); }
    void setOnDidFailLoading(LoadCallback cb) { didFail_ = std::move(cb); }

    // As if the person followed a link to `url` in the page: asks the listener first, then loads.
    // Addresses that are not http or https are offered to the listener but never fetched.
    // Returns whether the view followed it.
    bool simulateNavigation(const std::string& url);

    // The address of the current history entry, "" before the first load.
    std::string getURL() const { return index_ >= 0 ? history_[static_cast<size_t>(index_)] : std::string(); }
    size_t getHistorySize() const { return history_.size(); }
    bool isLoading() const { return request_ != 0; }
    // The desktop stand-in's picture of the page: the last answer's <title> ("" for none), and why
    // the last load failed ("" when it did not).
    const std::string& getTitle() const { return title_; }
    const std::string& getFailure() const { return failure_; }

    // The web view a person would be looking at: the last visible one drawn under `root`.
    static WebView* findShown(Node* root);

    void onExit() override;
    const char* getTypeName() const override { return "WebView"; }
    void describe(JsonWriter& w) const override;

private:
    void fetch(const std::string& url, int redirects);
    void answered(const std::string& url, int redirects, bool succeed, long status, const std::string& redirectUrl,
                  const std::string& error);
    void commit(const std::string& url);
    // Offers `url` to the listener; false when refused or when the listener took the view away.
    bool mayNavigate(const std::string& url);

    std::vector<std::string> history_;
    int index_ = -1;
    uint64_t request_ = 0;
    unsigned epoch_ = 0;  // counts departures from the stage, to notice one inside a listener
    bool scalesPageToFit_ = false;
    std::string title_, failure_;
    std::shared_ptr<WebView*> self_ = std::make_shared<WebView*>(this);
    ShouldStartLoadingCallback shouldStart_;
    LoadCallback didFinish_;
    LoadCallback didFail_;
};

}  // namespace eng
