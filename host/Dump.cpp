/*
 * Turns the running scene into one JSON text by walking its node tree, parents before children,
 * and can write that text to a file. A dump picks the scene, gathers the nodes that take touches,
 * writes the tree and last replaces the remembered text in the finished string. The touch set and
 * the replacement pair are shared by the whole process, so two dumps must not overlap.
 * dumpRewrite() has to be called before the dumps it is meant to change.
 */
#include "Dump.h"

#include "Output.h"

#include <set>

#include "engine/Director.h"
#include "engine/EventDispatcher.h"
#include "engine/FileUtils.h"
#include "engine/Json.h"
#include "engine/Node.h"
#include "engine/SceneRegistry.h"
#include "frame/SceneBase.h"

namespace kw {

namespace {

void pair(eng::JsonWriter& w, const char* key, float a, float b) {
    w.key(key).beginArray().value(a).value(b).endArray();
}

// Nodes whose touch listener would be offered a touch now.
std::set<const eng::Node*> g_takeTouches;
// An empty g_dataFrom means that nothing is replaced.
std::string g_dataFrom, g_dataTo;

void writeNode(eng::JsonWriter& w, const eng::Node* node) {
    w.beginObject();
    w.field("type", node->getTypeName());
    w.field("name", node->getName());
    w.field("tag", node->getTag());
    w.field("z", node->getLocalZOrder());
    w.field("visible", node->isVisible());
    w.field("opacity", static_cast<int>(node->getOpacity()));
    pair(w, "pos", node->getPositionX(), node->getPositionY());
    // The anchor is taken in the node's own points and carried to the world. A node at (10, 20) in
    // a parent that is only shifted by (100, 0) gives (110, 20).
    eng::AffineTransform toWorld = node->getNodeToWorldTransform();
    eng::Vec2 world = toWorld.apply(node->getAnchorPointInPoints());
    pair(w, "world", world.x, world.y);
    const eng::Size& size = node->getContentSize();
    const eng::Rect box = worldBox(node);
    w.key("box").beginArray().value(box.origin.x).value(box.origin.y).value(box.size.width).value(box.size.height).endArray();
    pair(w, "size", size.width, size.height);
    pair(w, "scale", node->getScaleX(), node->getScaleY());
    w.field("rotation", node->getRotation());
    pair(w, "anchor", node->getAnchorPoint().x, node->getAnchorPoint().y);
    w.field("actions", static_cast<unsigned long>(node->getNumberOfRunningActions()));
    const eng::Color3B& c = node->getColor();
    w.key("color").beginArray().value(static_cast<int>(c.r)).value(static_cast<int>(c.g)).value(static_cast<int>(c.b)).endArray();
    // The type adds its fields while the node's object is still open, between the common ones and
    // the children.
    node->describe(w);
    // Written only when true; a node without the key takes no touches now.
    if (g_takeTouches.count(node)) w.field("touches", true);
    w.key("children").beginArray();
    for (const eng::Node* child : node->getDumpChildren())
        if (child) writeNode(w, child);
    w.endArray();
    w.endObject();
}

}  // namespace

void dumpRewrite(std::string text, std::string as) {
    g_dataFrom = std::move(text);
    g_dataTo = std::move(as);
}

// During a fade the director's running scene is the transition itself, which is not a game scene.
// The dump and Executor::runningSceneName both go through here, so they agree on the scene.
eng::Scene* sceneConsideredRunning() {
    eng::Scene* running = eng::Director::getInstance()->getRunningScene();
    if (auto* fade = dynamic_cast<eng::TransitionFade*>(running)) return fade->getOutScene();
    return running;
}

eng::Rect worldBox(const eng::Node* node) {
    eng::Rect box = node->getBoundingBox();
    // The bounding box is already in the parent's coordinates, so the parent's transform is the
    // right one; the node's own would count its position twice. A node without a parent keeps its
    // box as it is.
    if (const eng::Node* parent = node->getParent()) box = parent->getNodeToWorldTransform().applyRect(box);
    return box;
}

std::string dumpRunningScene() {
    auto* d = eng::Director::getInstance();
    eng::Scene* scene = sceneConsideredRunning();
    eng::JsonWriter w;
    w.beginObject();
    w.field("scene", eng::SceneRegistry::gameLayerName(scene));
    eng::Size win = d->getVisibleSize();
    pair(w, "window", win.width, win.height);
    eng::Vec2 rel;
    if (auto& hook = eng::RunnerHooks::get().relativeSize) rel = hook();
    pair(w, "relativeSize", rel.x, rel.y);
    // Null without a scene, without a child of that tag or when the child is no SceneBase;
    // "frozen" is then false.
    auto* layer = scene ? dynamic_cast<const SceneBase*>(scene->getChildByTag(eng::RunnerHooks::get().gameLayerTag)) : nullptr;
    w.field("frozen", layer && layer->freeze);
    w.key("root");
    auto targets = d->getEventDispatcher()->touchTargets();
    g_takeTouches.clear();
    // With the dispatcher disabled the set stays empty, so no node is marked.
    if (d->getEventDispatcher()->isEnabled()) g_takeTouches.insert(targets.begin(), targets.end());
    if (scene)
        writeNode(w, scene);
    else
        w.null();
    // The set holds bare pointers, which must not outlast the nodes they point to.
    g_takeTouches.clear();
    w.endObject();
    std::string out = w.take();
    // Goes on after the inserted text: if "/a" becomes "/a/b", searching from the same place would
    // find "/a" again without end.
    if (!g_dataFrom.empty())
        for (size_t at = out.find(g_dataFrom); at != std::string::npos; at = out.find(g_dataFrom, at + g_dataTo.size()))
            out.replace(at, g_dataFrom.size(), g_dataTo);
    return out;
}

std::string writeDump(const std::string& path) {
    // Checked first, so that a bad folder is reported before the tree is walked.
    if (std::string err = checkOutputFolder(path); !err.empty()) return err;
    std::string json = dumpRunningScene();
    json.push_back('\n');
    if (!eng::FileUtils::getInstance()->writeStringToFile(json, path)) return "cannot write the dump file " + path;
    return "";
}

}  // namespace kw
