#include "Dump.h"

#include "Output.h"

#include "engine/Director.h"
#include "engine/FileUtils.h"
#include "engine/Json.h"
#include "engine/Node.h"
#include "engine/SceneRegistry.h"

namespace kw {

namespace {

void pair(eng::JsonWriter& w, const char* key, float a, float b) {
    w.key(key).beginArray().value(a).value(b).endArray();
}

void writeNode(eng::JsonWriter& w, const eng::Node* node) {
    w.beginObject();
    w.field("type", node->getTypeName());
    w.field("name", node->getName());
    w.field("tag", node->getTag());
    w.field("z", node->getLocalZOrder());
    w.field("visible", node->isVisible());
    w.field("opacity", static_cast<int>(node->getOpacity()));
    pair(w, "pos", node->getPositionX(), node->getPositionY());
    eng::AffineTransform toWorld = node->getNodeToWorldTransform();
    eng::Vec2 world = toWorld.apply(node->getAnchorPointInPoints());
    pair(w, "world", world.x, world.y);
    const eng::Size& size = node->getContentSize();
    // The node's own bounding box (a skeleton's comes from its bounds, not its content size),
    // carried into world space through the parent.
    eng::Rect box = node->getBoundingBox();
    if (const eng::Node* parent = node->getParent()) box = parent->getNodeToWorldTransform().applyRect(box);
    w.key("box").beginArray().value(box.origin.x).value(box.origin.y).value(box.size.width).value(box.size.height).endArray();
    pair(w, "size", size.width, size.height);
    pair(w, "scale", node->getScaleX(), node->getScaleY());
    w.field("rotation", node->getRotation());
    pair(w, "anchor", node->getAnchorPoint().x, node->getAnchorPoint().y);
    w.field("actions", static_cast<unsigned long>(node->getNumberOfRunningActions()));
    const eng::Color3B& c = node->getColor();
    w.key("color").beginArray().value(static_cast<int>(c.r)).value(static_cast<int>(c.g)).value(static_cast<int>(c.b)).endArray();
    node->describe(w);
    w.key("children").beginArray();
    for (const eng::Node* child : node->getDumpChildren())
        if (child) writeNode(w, child);
    w.endArray();
    w.endObject();
}

}  // namespace

eng::Scene* sceneConsideredRunning() {
    eng::Scene* running = eng::Director::getInstance()->getRunningScene();
    if (auto* fade = dynamic_cast<eng::TransitionFade*>(running)) return fade->getOutScene();
    return running;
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
    w.key("root");
    if (scene)
        writeNode(w, scene);
    else
        w.null();
    w.endObject();
    return w.take();
}

std::string writeDump(const std::string& path) {
    if (std::string err = checkOutputFolder(path); !err.empty()) return err;
    std::string json = dumpRunningScene();
    json.push_back('\n');
    if (!eng::FileUtils::getInstance()->writeStringToFile(json, path)) return "cannot write the dump file " + path;
    return "";
}

}  // namespace kw
