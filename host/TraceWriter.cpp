/*
 * Turns what the engine reports into trace lines and puts them into one output. While a writer is
 * open, its sink leads each emitted line into write(), which swaps in the replacement text and
 * flushes. The scene and touch hooks do not write themselves: they build trace events that take
 * the same way through the engine's sink. These hooks sit on the director and its event
 * dispatcher, need no writer object, and stay in place after close().
 */
#include "TraceWriter.h"

#include <cerrno>
#include <cstring>
#include <functional>
#include <vector>

#include "Dump.h"
#include "Executor.h"
#include "engine/Director.h"
#include "engine/EventDispatcher.h"
#include "engine/Menu.h"
#include "engine/Node.h"
#include "engine/SceneRegistry.h"
#include "engine/Sprite.h"
#include "engine/Trace.h"
#include "spine/SkeletonAnimation.h"

namespace kw {

// The sink holds a bare `this`, so it has to be taken off before the object is gone.
TraceWriter::~TraceWriter() { close(); }

// Can be called again: the earlier output is closed first. `-` means standard output just as an
// empty path does. After a failure no sink is set and out_ is null, so nothing is written.
std::string TraceWriter::open(const std::string& path) {
    close();
    if (path.empty() || path == "-") {
        out_ = stdout;
        ownsFile_ = false;
    } else {
        out_ = std::fopen(path.c_str(), "w");
        if (!out_) return "cannot write the trace file " + path + ": " + std::strerror(errno);
        ownsFile_ = true;
    }
    // Set last, when out_ is ready for the first line.
    eng::trace::setSink([this](const std::string& line) { write(line); });
    return "";
}

// An empty `text` turns the replacing off.
void TraceWriter::rewrite(std::string text, std::string as) {
    from_ = std::move(text);
    to_ = std::move(as);
}

void TraceWriter::write(const std::string& line) {
    std::lock_guard<std::mutex> lock(mutex_);
    // Tested under the lock: a line from another thread that arrives after close() is dropped
    // here.
    if (!out_) return;
    if (!from_.empty() && line.find(from_) != std::string::npos) {
        std::string copy = line;
        // The search goes on behind the inserted text, so a replacement that contains the original
        // does not loop for ever: with `ab` written as `xab`, `abab` becomes `xabxab`.
        for (size_t at = copy.find(from_); at != std::string::npos; at = copy.find(from_, at + to_.size()))
            copy.replace(at, from_.size(), to_);
        std::fwrite(copy.data(), 1, copy.size(), out_);
    } else {
        std::fwrite(line.data(), 1, line.size(), out_);
    }
    std::fputc('\n', out_);
    // Line by line, so a run that is killed still leaves everything up to its last frame.
    std::fflush(out_);
}

void TraceWriter::traceSceneChanges() {
    auto* d = eng::Director::getInstance();
    d->sceneName = [](eng::Scene* s) { return eng::SceneRegistry::gameLayerName(s); };
    d->onReplaceAsked = [](eng::Scene* s, float fade) {
        Executor::noteReplaceAsked();
        // a first scene run through a fade arrives wrapped
        if (auto* f = dynamic_cast<eng::TransitionFade*>(s)) {
            // `to` then names the game's scene and not the wrapper, and the wrapper's duration
            // takes the place of the fade passed in.
            s = f->getInScene();
            fade = f->getDuration();
        }
        eng::TraceEvent("replace").field("to", eng::SceneRegistry::gameLayerName(s)).field("fade", fade);
    };
    d->onSceneShown = [](eng::Scene* s) {
        Executor::noteSceneShown();
        eng::TraceEvent("scene").field("name", eng::SceneRegistry::gameLayerName(s));
    };
}

namespace {

const char* phaseName(eng::EventDispatcher::Phase p) {
    using P = eng::EventDispatcher::Phase;
    switch (p) {
        case P::Began: return "began";
        case P::Moved: return "moved";
        case P::Ended: return "ended";
        case P::Cancelled: return "cancelled";
    }
    return "";
}

// What a node is called where the dump shows it: its name, else its picture or skeleton file.
std::string label(const eng::Node* n) {
    if (!n->getName().empty()) return n->getName();
    if (auto* s = dynamic_cast<const eng::Sprite*>(n); s && !s->getResourceName().empty()) return s->getResourceName();
    if (auto* k = dynamic_cast<const eng::SkeletonAnimation*>(n); k && !k->getJsonFile().empty()) return k->getJsonFile();
    // A menu item without a name of its own borrows the label of its normal image; the type name
    // is the last resort.
    if (auto* item = dynamic_cast<const eng::MenuItemSprite*>(n); item && item->getNormalImage())
        return label(item->getNormalImage());
    return n->getTypeName();
}

// Opacity is left out on purpose of nodeUnder, which asks it of each candidate but not of the
// root: under a fully transparent listener node the children are still searched.
bool shownAllTheWay(const eng::Node* n) {
    for (; n; n = n->getParent())
        if (!n->isVisible()) return false;
    return true;
}

// A box without area is refused first, so an empty node sitting exactly at the point is no match.
bool holdsPoint(const eng::Node* n, eng::Vec2 p) {
    const eng::Rect box = worldBox(n);
    return box.size.width > 0 && box.size.height > 0 && box.containsPoint(p);
}

// The front-most node of the listener's own tree that is shown at the point (a menu item stands
// for its images); the listener's node itself when none is.
const eng::Node* nodeUnder(eng::Node* root, eng::Vec2 p) {
    // Nodes are visited back to front and each hit replaces the one before, so the last one left
    // is the front-most.
    const eng::Node* found = nullptr;
    std::function<void(eng::Node*)> visit = [&](eng::Node* n) {
        // Leaves out the whole subtree. Together with the test of the root's ancestors below, each
        // node reached is visible all the way up.
        if (!n->isVisible()) return;
        const auto& ch = n->getChildren();
        const bool leaf = dynamic_cast<eng::MenuItem*>(n) != nullptr;
        size_t i = 0;
        // Children with a negative z order lie behind their parent, so they come before it and the
        // others after; `i` carries on from one loop to the next. This relies on the children
        // being sorted by z order. With children at -1, 0 and 2 that all hold the point, the one
        // at 2 wins.
        if (!leaf)
            for (; i < ch.size() && ch[i]->getLocalZOrder() < 0; ++i) visit(ch[i]);
        if (n != root && n->getDisplayedOpacity() > 0 && holdsPoint(n, p)) found = n;
        if (!leaf)
            for (; i < ch.size(); ++i) visit(ch[i]);
    };
    if (shownAllTheWay(root)) visit(root);
    return found ? found : root;
}

}  // namespace

void TraceWriter::traceTouches() {
    eng::Director::getInstance()->getEventDispatcher()->setTouchReport(
        [](eng::EventDispatcher::Phase phase, const eng::Touch& touch, const std::vector<eng::EventListener*>& takers) {
            eng::TraceEvent ev("touch");
            // Leaves before the tree walks below, one for each taker, when the event is not
            // active.
            if (!ev.active()) return;
            const eng::Vec2 p = touch.getLocation();
            ev.field("phase", phaseName(phase)).field("id", touch.getID()).field("x", p.x).field("y", p.y);
            eng::JsonWriter& w = ev.writer();
            // A touch that nothing took still gets its line, with an empty array.
            w.key("claimed").beginArray();
            for (eng::EventListener* l : takers) {
                eng::Node* node = l->getAssociatedNode();
                w.beginObject();
                if (node) {
                    w.field("scene", eng::SceneRegistry::gameLayerName(node->getScene()));
                    w.field("node", label(nodeUnder(node, p)));
                } else {
                    // Nulls rather than absent keys, so each entry has the same two keys.
                    w.key("scene").null();
                    w.key("node").null();
                }
                w.endObject();
            }
            w.endArray();
        });
}

// Does nothing when no output is open, so open() and the destructor can call it freely.
void TraceWriter::close() {
    if (!out_) return;
    // The sink goes first, so no new lines are sent this way; the lock then waits for a write
    // still under way before the file is closed. Standard output is flushed but left open.
    eng::trace::setSink(nullptr);
    std::lock_guard<std::mutex> lock(mutex_);
    std::fflush(out_);
    if (ownsFile_) std::fclose(out_);
    out_ = nullptr;
    ownsFile_ = false;
}

}  // namespace kw
