/*
 * Plays skeleton animations on numbered tracks, each with a running entry, a queue of entries to
 * follow and an optional fade from the entry before. Calls and update() change the tracks and mark
 * the pose, which is worked out only when something looks at it. Ended entries and keyed events
 * are not reported where they happen: they collect in pendingEnds_, and deliverEnds() hands them
 * to the listeners once the tracks are consistent again. Since a listener may change tracks or
 * remove the node, delivery is the last step of a method. The skeleton data is shared and
 * reference-counted, and track entries point into it.
 */
#include "spine/SkeletonAnimation.h"

#include <algorithm>
#include <cmath>

#include "engine/Action.h"
#include "engine/Director.h"
#include "engine/Json.h"
#include "engine/Scheduler.h"
#include "engine/Trace.h"

namespace eng {

namespace {

// Loads a file pair for a node, with the asset trace and, on failure, the one log line.
SkeletonData* loadForNode(const std::string& json, const std::string& atlas, const char* askedBy) {
    std::string error;
    SkeletonData* data = SkeletonData::load(json, atlas, error);
    TraceEvent("asset").field("kind", "skeleton").field("name", json).field("found", data != nullptr);
    if (!data)
        log("skeleton '%s' (atlas '%s') asked by %s: %s", json.c_str(), atlas.c_str(), askedBy, error.c_str());
    return data;
}

}  // namespace

SkeletonAnimation::SkeletonAnimation() = default;

// Gives back the reference taken in adopt().
SkeletonAnimation::~SkeletonAnimation() {
    if (data_) data_->release();
}

SkeletonAnimation* SkeletonAnimation::createWithJsonFile(const std::string& jsonFile, const std::string& atlasFile,
                                                         float scale) {
    SkeletonData* data = loadForNode(jsonFile, atlasFile, "createWithJsonFile");
    if (!data) return nullptr;
    auto* node = createWithData(data, scale);
    // adopt() took the names from the data; the ones the caller asked with replace them.
    node->jsonFile_ = jsonFile;
    node->atlasFile_ = atlasFile;
    return node;
}

SkeletonAnimation* SkeletonAnimation::createWithData(SkeletonData* data, float scale) {
    if (!data) {
        log("skeleton asked by createWithData: no skeleton data given");
        return nullptr;
    }
    auto* node = new SkeletonAnimation();
    node->initWithData(data, scale);
    node->autorelease();
    return node;
}

bool SkeletonAnimation::initWithData(SkeletonData* data, float scale) {
    if (!data) return false;
    adopt(data, scale);
    return true;
}

// Puts data in place for a new node and for a reload alike. The setup steps at the end read data_
// and scale_, so these are set first.
void SkeletonAnimation::adopt(SkeletonData* data, float scale) {
    // Retained before the old data is released, so that adopting the data already in use cannot
    // free it.
    data->retain();
    if (data_) data_->release();
    data_ = data;
    scale_ = scale;
    jsonFile_ = data->getJsonFile();
    atlasFile_ = data->getAtlasFile();
    const BoneData& root = data->getRootBone();
    root_ = Vec2(root.x * scale, root.y * scale);
    setupPoseState();
    setSlotsToSetupPose();
    if (data->takeUnsupportedLog())
        for (const std::string& what : data->getUnsupported())
            log("skeleton '%s': %s", data->getJsonFile().c_str(), what.c_str());
}

// A failed load returns before anything is touched, so the node keeps its skeleton and its tracks.
bool SkeletonAnimation::reload(const std::string& jsonFile, const std::string& atlasFile, float scale) {
    SkeletonData* data = loadForNode(jsonFile, atlasFile, "reload");
    if (!data) return false;
    swapData(data, scale, &jsonFile, &atlasFile);
    return true;
}

bool SkeletonAnimation::reloadWithData(SkeletonData* data, float scale) {
    if (!data) {
        log("skeleton '%s' asked by reloadWithData: no skeleton data given; the node keeps its skeleton",
            jsonFile_.c_str());
        return false;
    }
    swapData(data, scale, nullptr, nullptr);
    return true;
}

void SkeletonAnimation::swapData(SkeletonData* data, float scale, const std::string* json, const std::string* atlas) {
    // The new data is in place before the listener hears of the ended entries, so whatever it
    // starts in answer plays on the new skeleton (and it may remove this node: nothing follows).
    for (Track& t : tracks_)
        if (t.running) pendingEnds_.push_back(Pending{t.index, false, {}});
    // Track entries hold bare pointers into the old data, which adopt() may free by releasing it,
    // so they go first. The pending ends carry only a track index.
    tracks_.clear();
    adopt(data, scale);
    // Must follow adopt(), which writes both names itself.
    if (json) jsonFile_ = *json;
    if (atlas) atlasFile_ = *atlas;
    deliverEnds();
}

// --- tracks

bool SkeletonAnimation::checkTrack(int track, const std::string& name, const char* op,
                                   const AnimationData*& anim) const {
    if (track < 0) {
        log("skeleton '%s': %s('%s') on track %d: no such track", jsonFile_.c_str(), op, name.c_str(), track);
        return false;
    }
    anim = data_->findAnimation(name);
    if (!anim) {
        log("skeleton '%s': %s on track %d: no animation '%s'", jsonFile_.c_str(), op, track, name.c_str());
        return false;
    }
    return true;
}

// Builds an entry for anim without placing it in time; the caller sets startAt when the entry has
// to wait.
SkeletonAnimation::TrackEntry SkeletonAnimation::entryOf(const AnimationData* anim, bool loop) {
    TrackEntry e;
    e.duration = anim->duration;
    e.loop = loop;
    e.data = anim;
    e.animation = anim->name;
    return e;
}

// The lowest track lives in first_ and the others in rest_, in rising order, so a node with a
// single track never searches rest_.
SkeletonAnimation::Track* SkeletonAnimation::TrackList::find(int index) {
    if (!hasFirst_) return nullptr;
    if (first_.index == index) return &first_;
    for (Track& t : rest_)
        if (t.index == index) return &t;
    return nullptr;
}

// Finds the track or makes an empty one in its sorted place: with tracks 0 and 2, asking for 1
// inserts before 2. An insertion can move other tracks, so references taken earlier must not be
// used after it.
SkeletonAnimation::Track& SkeletonAnimation::TrackList::at(int index) {
    if (hasFirst_ && first_.index == index) return first_;
    if (!hasFirst_ || index < first_.index) {
        // A new lowest index takes over first_, and the former first becomes the head of rest_,
        // which keeps the order.
        if (hasFirst_) rest_.insert(rest_.begin(), std::move(first_));
        first_ = Track{};
        first_.index = index;
        hasFirst_ = true;
        return first_;
    }
    auto it = std::find_if(rest_.begin(), rest_.end(), [index](const Track& t) { return t.index >= index; });
    if (it != rest_.end() && it->index == index) return *it;
    it = rest_.emplace(it);
    it->index = index;
    return *it;
}

// Position i counts first_ as 0, so i = 2 is rest_[1]. Erasing position 0 moves the next lowest
// track into first_.
void SkeletonAnimation::TrackList::erase(size_t i) {
    if (i > 0) {
        rest_.erase(rest_.begin() + static_cast<std::ptrdiff_t>(i - 1));
        return;
    }
    if (rest_.empty()) {
        clear();
        return;
    }
    first_ = std::move(rest_.front());
    rest_.erase(rest_.begin());
}

void SkeletonAnimation::TrackList::clear() {
    rest_.clear();
    first_ = Track{};
    hasFirst_ = false;
}

SkeletonAnimation::Track* SkeletonAnimation::findTrack(int index) { return tracks_.find(index); }

const SkeletonAnimation::Track* SkeletonAnimation::findTrack(int index) const {
    return const_cast<SkeletonAnimation*>(this)->findTrack(index);
}

// Whether a frame only adds the step to the clocks: what advanceTrack does then.
void SkeletonAnimation::refreshIdle(Track& t) {
    // A one-shot must be watched for its end, a fade has clocks of its own, events have to be
    // fired and a queue has to be checked. Whatever changes one of these must call this again, or
    // update() would take the short path and miss the work.
    t.idle = t.running && t.current.loop && !t.mixing && !t.events && t.queue.empty();
}

// The events flag is kept beside the entry so that a frame need not look into the animation data;
// the entry must therefore be replaced through here.
void SkeletonAnimation::setCurrent(Track& t, TrackEntry e) {
    t.current = std::move(e);
    t.events = t.current.data && !t.current.data->events.empty();
}

// Clearing running makes sure an entry is reported once, however it ends. The end only waits here,
// and the caller hands it out with deliverEnds().
void SkeletonAnimation::endCurrent(Track& t) {
    if (!t.running) return;
    t.running = false;
    pendingEnds_.push_back(Pending{t.index, false, {}});
}

// Replaces whatever the track plays or has queued. A bad track or name is refused before at()
// could create a track for it.
bool SkeletonAnimation::setAnimation(int track, const std::string& name, bool loop) {
    const AnimationData* anim = nullptr;
    if (!checkTrack(track, name, "setAnimation", anim)) return false;
    Track& t = tracks_.at(track);
    // The fade copies its source from t.current, so it is set up before setCurrent() overwrites
    // that entry. A track with nothing running starts without a fade.
    if (t.running) startMix(t, t.current, anim);
    endCurrent(t);
    t.queue.clear();
    setCurrent(t, entryOf(anim, loop));
    t.running = true;
    refreshIdle(t);
    markPose();
    t.sinceStart = 0;
    // Comes last because a listener may clear or add tracks, after which t no longer points at
    // this one.
    deliverEnds();
    return true;
}

// Queues an entry after what the track already holds. startAt is measured in sinceStart, which
// begins anew when an entry takes over, so a delay counts from the start of the entry just before.
// No entry ends here, so there is nothing to deliver.
bool SkeletonAnimation::addAnimation(int track, const std::string& name, bool loop, float delay) {
    const AnimationData* anim = nullptr;
    if (!checkTrack(track, name, "addAnimation", anim)) return false;
    Track& t = tracks_.at(track);
    TrackEntry e = entryOf(anim, loop);
    markPose();
    // With nothing to follow, the entry starts at once, or waits out its delay on a track that
    // plays nothing meanwhile.
    if (!t.running && t.queue.empty()) {
        t.sinceStart = 0;
        if (delay <= 0) {
            setCurrent(t, std::move(e));
            t.running = true;
        } else {
            e.startAt = delay;
            t.queue.push_back(std::move(e));
        }
        refreshIdle(t);
        return true;
    }
    if (delay > 0) {
        e.startAt = delay;
    } else if (!t.queue.empty()) {
        // Counted from the start of the last queued entry, so that one plays a single pass, even
        // when it loops.
        e.startAt = t.queue.back().duration;
    } else if (!t.current.loop) {
        e.startAt = t.current.duration;
    } else {
        double d = t.current.duration;
        // Waits for the end of the current cycle: a 2 second loop at 5 seconds gives (2 + 1) * 2 =
        // 6. A loop without length is replaced at the next update.
        e.startAt = d > 0 ? (std::floor(t.current.time / d) + 1) * d : t.current.time;
    }
    t.queue.push_back(std::move(e));
    refreshIdle(t);
    return true;
}

// Drops the queue along with the running entry. The track is gone before the listener hears of it,
// so the listener may start a new one under the same number.
void SkeletonAnimation::clearTrack(int track) {
    size_t i = 0;
    while (i < tracks_.size() && tracks_[i].index != track) ++i;
    if (i == tracks_.size()) return;
    endCurrent(tracks_[i]);
    tracks_.erase(i);
    markPose();
    deliverEnds();
}

void SkeletonAnimation::clearTracks() {
    // Ends are collected for the whole list before any is delivered, so no listener runs during
    // this loop.
    for (Track& t : tracks_) endCurrent(t);
    tracks_.clear();
    markPose();
    deliverEnds();
}

// Null also for a track that only waits for a queued entry. The pointer lasts until the tracks
// next change.
const SkeletonAnimation::TrackEntry* SkeletonAnimation::getCurrent(int track) const {
    const Track* t = findTrack(track);
    return t && t->running ? &t->current : nullptr;
}

std::vector<std::string> SkeletonAnimation::getQueued(int track) const {
    std::vector<std::string> out;
    if (const Track* t = findTrack(track))
        for (auto& e : t->queue) out.push_back(e.animation);
    return out;
}

std::vector<int> SkeletonAnimation::getTrackIndices() const {
    std::vector<int> out;
    for (const Track& t : tracks_) out.push_back(t.index);
    return out;
}

// -1 marks an unknown name, as 0 can be a real length.
float SkeletonAnimation::getAnimationDuration(const std::string& name) const {
    const AnimationData* a = data_->findAnimation(name);
    return a ? a->duration : -1;
}

// Holds for this direction only and is read when a fade starts, so one under way keeps its length.
// A duration of 0 turns the default fade off for the pair.
void SkeletonAnimation::setMix(const std::string& from, const std::string& to, float duration) {
    mixes_[{from, to}] = duration;
}

// Takes the duration set for the pair of names, else the default; 0 or less makes a hard cut.
// Starting a new fade during another overwrites its source, so only the entry just replaced is
// faded out.
void SkeletonAnimation::startMix(Track& t, const TrackEntry& previous, const AnimationData* next) {
    float d = defaultMix_;
    if (!mixes_.empty())
        if (auto it = mixes_.find({previous.animation, next->name}); it != mixes_.end()) d = it->second;
    t.mixing = d > 0 && previous.data;
    if (t.mixing) t.from = MixFrom{previous.data, previous.time, previous.loop, 0, d};
}

// Events keyed in (from, to] of the entry's time; a loop passes them once a cycle.
void SkeletonAnimation::fireEvents(const Track& t, double from, double to) {
    if (!t.events || !eventListener_ || to <= from) return;
    const TrackEntry& e = t.current;
    double d = e.duration;
    auto fire = [&](double lo, double hi, bool fromStart) {
        for (const EventKey& k : e.data->events)
            if ((k.time > lo || (fromStart && k.time >= lo)) && k.time <= hi)
                pendingEnds_.push_back(Pending{t.index, true, k});
    };
    // The range leaves out its lower end so that a key on a step's edge fires once. Time 0 has no
    // earlier step to fire it, so a step from 0 includes it.
    bool first = from <= 0;
    if (!e.loop || d <= 0) {
        fire(from, std::min(to, std::max(d, 0.0)), first);
        return;
    }
    // Works cycle by cycle: for a 1 second loop stepping from 0.9 to 1.2, the first round fires
    // the keys after 0.9 up to 1, the second those from 0 to 0.2.
    double cycle = std::floor(from / d);
    double lo = from - cycle * d;
    // Bounded: a huge step does not fire every cycle it skipped.
    for (int guard = 0; guard < 4 && cycle * d < to; ++guard, cycle += 1) {
        double hi = std::min(to - cycle * d, d);
        fire(lo, hi, first);
        first = true;
        lo = 0;
        if (to - cycle * d <= d) break;
    }
}

// Moves one track by dt, then settles entries that came due or ran out within the step. It only
// queues ends and events, so t stays valid throughout.
void SkeletonAnimation::advanceTrack(Track& t, double dt) {
    t.sinceStart += dt;
    if (t.mixing) {
        // The entry being faded out plays on during the fade.
        t.from.time += dt;
        t.from.elapsed += dt;
        if (t.from.elapsed >= t.from.duration) t.mixing = false;
    }
    if (t.running) {
        // Asked before the clock moves, since the range starts at the old time.
        fireEvents(t, t.current.time, t.current.time + dt);
        t.current.time += dt;
    }
    // Repeats because one long step can pass several short entries. Each round takes an entry off
    // the queue or stops the running one-shot, so it comes to an end.
    while (true) {
        // A due entry takes over; if it was due no later than the one-shot's end, the one-shot
        // ends by being replaced, which is the same single end either way.
        if (!t.queue.empty() && t.sinceStart + kTimeEpsilon >= t.queue.front().startAt) {
            // The time past the due moment goes to the new entry: due at 1.5 with sinceStart at
            // 1.65, it starts 0.15 in. The epsilon can let it in slightly early, hence the floor
            // of 0.
            double left = std::max(0.0, t.sinceStart - t.queue.front().startAt);
            if (t.running) startMix(t, t.current, t.queue.front().data);
            endCurrent(t);
            setCurrent(t, std::move(t.queue.front()));
            t.queue.erase(t.queue.begin());
            t.current.time = left;
            t.current.startAt = 0;
            t.sinceStart = left;
            t.running = true;
            // Covers the part of the step already spent in the new entry; with left at 0 nothing
            // fires until the next step.
            fireEvents(t, 0, left);
            continue;
        }
        if (t.running && !t.current.loop && t.current.time + kTimeEpsilon >= t.current.duration) {
            endCurrent(t);
            // With the one-shot over there is nothing left to fade into. An entry still waiting in
            // the queue later starts without a fade, as nothing runs then.
            t.mixing = false;
            continue;
        }
        break;
    }
    refreshIdle(t);
}

void SkeletonAnimation::update(float dt) {
    double step = static_cast<double>(dt) * timeScale_;
    // Clocks do not run backwards: a negative time scale holds the animation still.
    if (step < 0) step = 0;
    bool queued = false;  // whether an end or an event may wait for the listeners
    for (size_t i = 0; i < tracks_.size();) {
        Track& t = tracks_[i];
        if (t.idle) {
            // What advanceTrack does then, without the call.
            t.sinceStart += step;
            t.current.time += step;
        } else {
            advanceTrack(t, step);
            queued = true;
            // A track that neither plays nor waits is removed. i stays put, because the next track
            // has moved into this place. No listener runs inside the loop, so nothing else changes
            // the list.
            if (!t.running && t.queue.empty()) {
                tracks_.erase(i);
                continue;
            }
        }
        ++i;
    }
    // Posed when next looked at (drawn, measured, dumped): a frame nobody sees costs nothing.
    markPose();
    // Nothing else waits here: every call that queues hands out before it returns.
    if (queued) deliverEnds();
}

void SkeletonAnimation::deliverEnds() {
    // Calls made by the listener queue their own ends; this loop hands them out in order.
    if (delivering_ || pendingNext_ == pendingEnds_.size()) return;
    delivering_ = true;
    RefPtr<SkeletonAnimation> hold(this);  // the listener may remove the last owner
    while (pendingNext_ < pendingEnds_.size()) {
        // Taken out and counted before the call, as the listener may append to pendingEnds_ and
        // move its storage.
        Pending p = std::move(pendingEnds_[pendingNext_++]);
        if (p.isEvent) {
            EventListener fn = eventListener_;
            if (fn) fn(p.track, p.event);
            continue;
        }
        // Read again for each entry, so a listener replaced or removed during delivery counts from
        // the next one. The copy keeps the function alive while it runs.
        TrackListener fn = listener_;
        if (fn) fn(p.track);
    }
    // These writes come while hold still keeps the node alive, even if a listener dropped its last
    // other owner.
    pendingEnds_.clear();
    pendingNext_ = 0;
    delivering_ = false;
}

void SkeletonAnimation::onEnter() {
    Node::onEnter();
    // Scheduled on entering so that a node re-added after a cleanup animates again; as
    // Node::scheduleUpdate does, but calling the final update directly: an idle skeleton's
    // frame then reads no more of the node than its tracks.
    Director::getInstance()->getScheduler()->scheduleUpdate(this, 0, !isRunning(), [this](float dt) { update(dt); });
}

// --- pose

void SkeletonAnimation::setToSetupPose() {
    setBonesToSetupPose();
    setSlotsToSetupPose();
}

// Resets nothing by itself: marking the pose is enough to have the bones worked out anew.
void SkeletonAnimation::setBonesToSetupPose() { markPose(); }

// Also forgets what setAttachment() chose. Both lists run parallel to the data's slots and are
// indexed by slot number, so this must run after each change of data, as adopt() does.
void SkeletonAnimation::setSlotsToSetupPose() {
    const auto& slots = data_->getSlots();
    attachments_.assign(slots.size(), nullptr);
    heldByCode_.assign(slots.size(), false);
    markPose();
    for (size_t i = 0; i < slots.size(); ++i)
        if (!slots[i].attachment.empty())
            attachments_[i] = data_->findAttachment(static_cast<int>(i), slots[i].attachment);
}

// Shows the named attachment in a slot. An unknown slot or attachment is logged and leaves the
// slot as it was.
bool SkeletonAnimation::setAttachment(const std::string& slot, const char* name) {
    int index = data_->findSlot(slot);
    if (index < 0) {
        log("skeleton '%s': setAttachment('%s', '%s'): no slot '%s'", jsonFile_.c_str(), slot.c_str(),
            name ? name : "", slot.c_str());
        return false;
    }
    // A null or empty name empties the slot. That is a choice made by code too, so the held flag
    // is set as for a named one.
    if (!name || !*name) {
        attachments_[static_cast<size_t>(index)] = nullptr;
        heldByCode_[static_cast<size_t>(index)] = true;
        markPose();
        return true;
    }
    const AttachmentData* a = data_->findAttachment(index, name);
    if (!a) {
        log("skeleton '%s': setAttachment('%s', '%s'): the slot has no attachment '%s'", jsonFile_.c_str(),
            slot.c_str(), name, name);
        return false;
    }
    attachments_[static_cast<size_t>(index)] = a;
    heldByCode_[static_cast<size_t>(index)] = true;
    markPose();
    return true;
}

std::string SkeletonAnimation::getAttachment(const std::string& slot) const {
    int index = data_->findSlot(slot);
    if (index < 0) return "";
    // shown_ belongs to the worked-out pose, so the pose is brought up to date before it is read.
    ensurePose();
    const AttachmentData* a = shown_[static_cast<size_t>(index)];
    return a ? a->name : "";
}

// --- geometry

Rect SkeletonAnimation::getSkeletonBounds() const {
    // The exported bounds already hold the root at its exported place; only the change counts.
    const BoneData& root = data_->getRootBone();
    // With an exported root at 10 and scale 2, root_.x starts at 20 and dx is 0; a root moved to
    // 50 shifts the bounds by 30.
    float dx = root_.x - root.x * scale_;
    float dy = root_.y - root.y * scale_;
    float x0 = data_->getX() * scale_ + dx, y0 = data_->getY() * scale_ + dy;
    float x1 = x0 + data_->getWidth() * scale_, y1 = y0 + data_->getHeight() * scale_;
    // A negative scale swaps the corners: x 10 and width 100 at scale -1 run from -10 to -110,
    // which becomes left edge -110 and width 100.
    return Rect(std::min(x0, x1), std::min(y0, y1), std::fabs(x1 - x0), std::fabs(y1 - y0));
}

// Measures what the current pose really draws, in the parent's space, unlike the exported bounds
// above. The draw list is built into a member, so its storage is used again at the next call.
Rect SkeletonAnimation::getBoundingBox() const {
    DrawList& list = boxList_;
    buildDrawList(list);
    Rect box;
    if (list.indices.empty()) {
        // Nothing drawn still gives a place: an empty box at the root bone.
        const BonePose& root = getBonePoses().front();
        box = Rect(root.worldX, root.worldY, 0, 0);
    } else {
        // The limits start inside out, so the first vertex sets all four. Only vertices named by
        // an index count.
        float x0 = 1e30f, y0 = 1e30f, x1 = -1e30f, y1 = -1e30f;
        for (int i : list.indices) {
            const Vec2& p = list.positions[static_cast<size_t>(i)];
            x0 = std::min(x0, p.x), y0 = std::min(y0, p.y), x1 = std::max(x1, p.x), y1 = std::max(y1, p.y);
        }
        box = Rect(x0, y0, x1 - x0, y1 - y0);
    }
    return getNodeToParentTransform().applyRect(box);
}

// --- dump

void SkeletonAnimation::describe(JsonWriter& w) const {
    w.key("skeleton").beginObject();
    w.field("json", jsonFile_);
    w.field("atlas", atlasFile_);
    w.field("timeScale", timeScale_);
    w.key("tracks").beginArray();
    for (const Track& t : tracks_) {
        w.beginObject();
        w.field("track", t.index);
        if (t.running) {
            w.field("animation", t.current.animation);
            w.field("loop", t.current.loop);
            w.field("time", t.current.time);
        } else {
            // The track is waiting for a queued entry to fall due.
            w.key("animation").null();
            w.field("loop", false);
            w.field("time", 0);
        }
        if (!t.queue.empty()) {
            w.key("queued").beginArray();
            for (auto& e : t.queue) w.value(e.animation);
            w.endArray();
        }
        w.endObject();
    }
    w.endArray();
    // Must come before shown_ is read, or the dump could give the attachments of an older pose.
    ensurePose();
    w.key("attachments").beginObject();
    const auto& slots = data_->getSlots();
    for (size_t i = 0; i < slots.size(); ++i) {
        w.key(slots[i].name);
        if (shown_[i])
            w.value(shown_[i]->name);
        else
            w.null();
    }
    w.endObject();
    w.key("bones").beginArray();
    const auto& bones = data_->getBones();
    // Poses are matched to the bone names by position.
    const auto& poses = getBonePoses();
    for (size_t i = 0; i < bones.size(); ++i) {
        const BonePose& b = poses[i];
        w.beginObject();
        w.field("name", bones[i].name);
        w.field("x", b.worldX);
        w.field("y", b.worldY);
        w.field("a", b.a);
        w.field("b", b.b);
        w.field("c", b.c);
        w.field("d", b.d);
        w.endObject();
    }
    w.endArray();
    w.endObject();
}

}  // namespace eng
