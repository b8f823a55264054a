/*
 * Drives web views against a local test server and checks which events, listener questions,
 * history entries and trace lines each load or navigation leaves behind. A recorder registers
 * callbacks on a view and collects what they deliver, while the fixture supplies the stage, the
 * server and the waiting helpers. Loads end asynchronously, so a test starts one, waits for the
 * view to stop loading or for an event, and only then compares the records. Loads started by the
 * game and navigations started from the page take different paths, and only the latter, along with
 * redirects, reach the listener that may refuse them.
 */
#include "NetFixture.h"
#include "engine/Json.h"
#include "engine/web/WebView.h"

using eng::WebView;

namespace {

// A web view on the stage with its three events recorded as "finished URL" and so on.
struct Watched {
    // A plain pointer that holds no reference. A test that takes the view off its parent and still
    // wants to use it must hold a reference of its own first.
    WebView* view = nullptr;
    std::vector<std::string> events;
    std::vector<std::string> asked;
    // Read anew on every question, so a test can assign another rule midway without registering
    // the listener again.
    std::function<bool(const std::string&)> allow = [](const std::string&) { return true; };

    // The callbacks capture this, so a Watched must stay at one address while its view can still
    // call back. With a null parent the view is left off the stage and the caller has to add it.
    explicit Watched(eng::Node* parent) {
        view = WebView::create();
        view->setOnShouldStartLoading([this](WebView*, const std::string& url) {
            // Recorded before the answer is worked out, so refused URLs show up in asked as well.
            asked.push_back(url);
            return allow(url);
        });
        view->setOnDidFinishLoading([this](WebView*, const std::string& url) { events.push_back("finished " + url); });
        view->setOnDidFailLoading([this](WebView*, const std::string& url) { events.push_back("failed " + url); });
        if (parent) parent->addChild(view);
    }
};

}  // namespace

TEST_F(NetTest, WebViewReportsFinishedForSuccessAndFailedOtherwise) {
    server->route("/page", reply(200, "<html></html>"));
    server->route("/boom", reply(500, "oops"));
    std::string refused = "http://127.0.0.1:" + std::to_string(TestServer::closedPort()) + "/page";
    struct Case {
        std::string url, event;
    };
    std::vector<Case> cases = {
        {server->url("/page"), "finished"},
        {server->url("/missing"), "failed"},
        {server->url("/boom"), "failed"},
        {refused, "failed"},
        {"velmora:exit", "failed"},
    };
    captureTrace();
    // Held by pointer because the vector may reallocate as it grows, which would move the objects
    // the callbacks point to.
    std::vector<std::unique_ptr<Watched>> views;
    for (auto& c : cases) {
        views.push_back(std::make_unique<Watched>(scene));
        views.back()->view->loadURL(c.url);
        // Holds even for the closed port and the custom scheme: a load that cannot succeed still
        // ends later, through its event, and not inside loadURL.
        EXPECT_TRUE(views.back()->view->isLoading());
    }
    ASSERT_TRUE(waitFor([&] {
        for (auto& v : views)
            if (v->events.empty()) return false;
        return true;
    }));
    for (size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(cases[i].url);
        // Comparing the whole list also rules out a second event for the same load.
        EXPECT_EQ(views[i]->events, std::vector<std::string>{cases[i].event + " " + cases[i].url});
        EXPECT_FALSE(views[i]->view->isLoading());
        EXPECT_TRUE(views[i]->asked.empty());  // the game's own loads are not offered to the listener
        EXPECT_EQ(countTraced("\"op\":\"load\",\"url\":\"" + cases[i].url + "\""), 1u);
        EXPECT_EQ(countTraced("\"op\":\"" + cases[i].event + "\",\"url\":\"" + cases[i].url + "\""), 1u);
    }
    // Page loads are web events, not http ones.
    EXPECT_EQ(countTraced("\"ev\":\"http\""), 0u);
}

TEST_F(NetTest, WebViewNavigationAsksTheListenerAndCustomSchemesAreNeverFetched) {
    server->route("/page", reply(200, "page"));
    server->route("/inside", reply(200, "inside"));
    server->route("/outside", reply(200, "outside"));
    Watched w(scene);
    w.allow = [](const std::string& url) {
        return url.find("velmora:exit") == std::string::npos && url.find("outside") == std::string::npos;
    };
    w.view->loadURL(server->url("/page"));
    ASSERT_TRUE(waitFor([&] { return !w.view->isLoading(); }));
    captureTrace();

    EXPECT_FALSE(w.view->simulateNavigation("velmora:exit"));
    EXPECT_FALSE(w.view->simulateNavigation(server->url("/outside")));
    EXPECT_FALSE(w.view->isLoading());
    // A refused navigation leaves the view as it was: no load begins, and the history and current
    // URL stay with the first page.
    EXPECT_EQ(w.view->getHistorySize(), 1u);
    EXPECT_EQ(w.view->getURL(), server->url("/page"));

    EXPECT_TRUE(w.view->simulateNavigation(server->url("/inside")));
    ASSERT_TRUE(waitFor([&] { return !w.view->isLoading(); }));
    EXPECT_EQ(w.asked, (std::vector<std::string>{"velmora:exit", server->url("/outside"), server->url("/inside")}));
    EXPECT_EQ(w.events, (std::vector<std::string>{"finished " + server->url("/page"), "finished " + server->url("/inside")}));
    EXPECT_EQ(server->hits("/outside"), 0);
    EXPECT_EQ(countTraced("\"op\":\"refused\""), 2u);
    EXPECT_EQ(countTraced("\"op\":\"navigate\",\"url\":\"" + server->url("/inside") + "\""), 1u);

    // An allowed custom scheme is still not fetched: the page simply fails to load it.
    w.allow = [](const std::string&) { return true; };
    // True means only that the navigation was accepted. The failure to load arrives afterwards as
    // an event.
    EXPECT_TRUE(w.view->simulateNavigation("velmora:exit"));
    ASSERT_TRUE(waitFor([&] { return !w.view->isLoading(); }));
    EXPECT_EQ(w.events.back(), "failed velmora:exit");
}

TEST_F(NetTest, WebViewRedirectIsOfferedToTheListener) {
    server->route("/page", reply(200, "page"));
    auto moved = reply(302, "");
    // A relative target: the listener, the finished event and getURL all see it resolved to the
    // server's full URL.
    moved.headers = {"Location: /page"};
    server->route("/moved", moved);
    auto exit = reply(302, "");
    exit.headers = {"Location: velmora:exit"};
    server->route("/exit", exit);

    Watched w(scene);
    w.view->loadURL(server->url("/moved"));
    ASSERT_TRUE(waitFor([&] { return !w.events.empty(); }));
    EXPECT_EQ(w.asked, std::vector<std::string>{server->url("/page")});
    EXPECT_EQ(w.events, std::vector<std::string>{"finished " + server->url("/page")});
    EXPECT_EQ(w.view->getURL(), server->url("/page"));
    // The redirecting address leaves no entry of its own, so /moved followed by /page counts as
    // one.
    EXPECT_EQ(w.view->getHistorySize(), 1u);

    // A refused redirect ends the load with no further event.
    w.allow = [](const std::string& url) { return url.find("velmora") == std::string::npos; };
    captureTrace();
    w.view->loadURL(server->url("/exit"));
    // Waits on the loading flag because a refused redirect delivers no event to wait for; the
    // single event counted below is still the one from /moved.
    ASSERT_TRUE(waitFor([&] { return !w.view->isLoading(); }));
    EXPECT_EQ(w.asked.back(), "velmora:exit");
    EXPECT_EQ(w.events.size(), 1u);
    EXPECT_EQ(countTraced("\"op\":\"refused\",\"url\":\"velmora:exit\""), 1u);
}

TEST_F(NetTest, WebViewHistoryGoesBackAndANewLinkDropsTheForwardPart) {
    for (auto p : {"/a", "/b", "/c", "/d"}) server->route(p, reply(200, p));
    Watched w(scene);
    auto settle = [&] { ASSERT_TRUE(waitFor([&] { return !w.view->isLoading(); })); };
    EXPECT_FALSE(w.view->canGoBack());
    w.view->goBack();  // nothing to go back to
    EXPECT_FALSE(w.view->isLoading());
    w.view->loadURL(server->url("/a"));
    settle();
    w.view->simulateNavigation(server->url("/b"));
    settle();
    w.view->simulateNavigation(server->url("/c"));
    settle();
    EXPECT_EQ(w.view->getHistorySize(), 3u);
    ASSERT_TRUE(w.view->canGoBack());
    w.view->goBack();
    settle();
    EXPECT_EQ(w.view->getURL(), server->url("/b"));
    // Once by the link and once by going back: stepping through the history fetches the page
    // again.
    EXPECT_EQ(server->hits("/b"), 2);
    w.view->goBack();
    settle();
    EXPECT_EQ(w.view->getURL(), server->url("/a"));
    EXPECT_FALSE(w.view->canGoBack());
    w.view->reload();
    settle();
    // The first load, the second step back and the reload.
    EXPECT_EQ(server->hits("/a"), 3);
    w.view->simulateNavigation(server->url("/d"));
    settle();
    // The view stands at /a with /b and /c ahead of it, so following a link to /d drops both and
    // leaves /a and /d.
    EXPECT_EQ(w.view->getHistorySize(), 2u);
    w.view->goBack();
    settle();
    EXPECT_EQ(w.view->getURL(), server->url("/a"));
    // One per completed load: /a, /b, /c, back to /b, back to /a, the reload, /d, and back to /a.
    // The goBack on an empty history adds none.
    EXPECT_EQ(w.events.size(), 8u);

    eng::JsonWriter jw;
    jw.beginObject();
    w.view->describe(jw);
    jw.endObject();
    // The history still counts 2 while /a is shown, since going back keeps the forward entry /d.
    EXPECT_EQ(jw.str(), "{\"web\":{\"url\":\"" + server->url("/a") + "\",\"history\":2,\"loading\":false}}");
    EXPECT_STREQ(w.view->getTypeName(), "WebView");
}

TEST_F(NetTest, RemovedOrDestroyedWebViewDeliversNothing) {
    server->route("/page", reply(200, "page"));
    auto slow = stallingReply(1000, 10);
    server->route("/slow", slow);
    captureTrace();

    // Loaded before it is added, the way the web-page scenes build it: that load is reported.
    Watched early(nullptr);
    early.view->loadURL(server->url("/page"));
    scene->addChild(early.view);

    Watched removed(scene), destroyed(scene), closing(scene);
    removed.view->loadURL(server->url("/slow"));
    destroyed.view->loadURL(server->url("/slow"));
    closing.view->loadURL(server->url("/page"));
    // A listener that takes its own view away mid-navigation, as closing a page does.
    closing.allow = [&](const std::string&) {
        // The listener still answers true, so the false that simulateNavigation returns below
        // comes from the removal and not from a refusal.
        closing.view->removeFromParent();
        return true;
    };
    // Both slow requests must have reached the server first, so that the removals below interrupt
    // loads that are really under way.
    ASSERT_TRUE(waitFor([&] { return server->stalled() == 2 && !closing.view->isLoading() && !early.events.empty(); }));
    eng::RefPtr<WebView> keepRemoved(removed.view);
    removed.view->removeFromParent();
    // The extra reference keeps the view alive through its removal, so that release() is the step
    // that lets it go. The pointer is cleared because it must not be used after that.
    destroyed.view->retain();
    destroyed.view->removeFromParent();
    destroyed.view->release();
    destroyed.view = nullptr;
    // Checked with no frame run in between: leaving the stage cancels the request at once.
    EXPECT_EQ(eng::net::inFlightCount(), 0u);
    EXPECT_FALSE(removed.view->isLoading());

    // Needed because the listener removes the view while simulateNavigation is still running on
    // it.
    eng::RefPtr<WebView> keepClosing(closing.view);
    EXPECT_FALSE(closing.view->simulateNavigation(server->url("/page")));
    EXPECT_EQ(closing.asked.size(), 1u);
    EXPECT_FALSE(closing.view->isLoading());
    // Off the stage the navigation is turned down before the listener is asked, so asked stays at
    // 1.
    EXPECT_FALSE(closing.view->simulateNavigation(server->url("/page")));  // off the stage now
    EXPECT_EQ(closing.asked.size(), 1u);

    ASSERT_TRUE(waitIdle());
    // Extra frames give a late callback the chance to arrive, without which the empty event lists
    // would prove little.
    frames(10);
    EXPECT_EQ(early.events, std::vector<std::string>{"finished " + server->url("/page")});
    EXPECT_TRUE(removed.events.empty());
    EXPECT_TRUE(destroyed.events.empty());
    EXPECT_EQ(closing.events, std::vector<std::string>{"finished " + server->url("/page")});
    // From early and closing; the two interrupted loads are traced neither as finished nor as
    // failed.
    EXPECT_EQ(countTraced("\"op\":\"finished\""), 2u);
    EXPECT_EQ(countTraced("\"op\":\"failed\""), 0u);
}

TEST_F(NetTest, ShownWebViewIsTheLastVisibleOne) {
    EXPECT_EQ(WebView::findShown(scene), nullptr);
    auto* layer = eng::Node::create();
    scene->addChild(layer);
    auto* a = WebView::create();
    auto* b = WebView::create();
    layer->addChild(a);
    layer->addChild(b);
    EXPECT_EQ(WebView::findShown(scene), b);
    b->setVisible(false);
    EXPECT_EQ(WebView::findShown(scene), a);
    // The view a is still marked visible itself, but a hidden ancestor is enough to rule it out.
    layer->setVisible(false);
    EXPECT_EQ(WebView::findShown(scene), nullptr);
}
