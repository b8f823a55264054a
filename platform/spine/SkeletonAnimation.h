// The skeleton node: plays animations of a Spine skeleton on numbered tracks, poses its bones
// and attachments from them (SkeletonPose.cpp) and tells a listener when an animation entry ends.
//
// Track rules (time on a track advances by the frame's dt × the node's time scale, only while
// the node is on stage):
// - setAnimation replaces what runs on the track: the running entry ends (the listener fires
//   for it before setAnimation returns) and anything queued there is dropped.
// - addAnimation queues after the last entry of the track. On an empty track it starts at once
//   when delay <= 0, else after `delay` seconds. Behind another entry P:
//     delay > 0: it starts when P has played `delay` seconds, ending P if P still runs then;
//     delay <= 0: it starts when P ends: a one-shot P at its end, a looping P at the end of the
//     loop cycle in progress when the entry was queued (P's first cycle if P has not started).
//   Time left over in the frame of a switch is carried into the entry that starts.
// - A one-shot ends on the first frame its time reaches its duration; a looping entry never ends
//   by itself. clearTrack/clearTracks/reload end the running entries; queued ones are dropped.
// - Each entry that ends calls the listener once with its track index. Calls come on the main
//   thread, in the frame update or inside the call that replaced the entry; a listener may change
//   tracks or remove the node (its own further calls are delivered after the current one returns).
#pragma once

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "engine/Node.h"
#include "spine/SkeletonData.h"

namespace eng {

class SkeletonAnimation : public Node {
public:
    using TrackListener = std::function<void(int trackIndex)>;
    using EventListener = std::function<void(int trackIndex, const EventKey& event)>;

    // Null (with one log line and an asset trace found false) when a file is missing or not
    // valid. A second node of the same files shares the first one's data.
    static SkeletonAnimation* createWithJsonFile(const std::string& jsonFile, const std::string& atlasFile,
                                                 float scale = 1);
    static SkeletonAnimation* createWithData(SkeletonData* data, float scale = 1);

    SkeletonAnimation();
    ~SkeletonAnimation() override;
    bool initWithData(SkeletonData* data, float scale);

    // Makes this node show other files (or data): position, z-order, parent, listener and time
    // scale stay; tracks end as with clearTracks; slots, root bone and scale come from the new
    // data. False (node unchanged, one log line) when the files cannot be loaded.
    bool reload(const std::string& jsonFile, const std::string& atlasFile, float scale = 1);
    bool reloadWithData(SkeletonData* data, float scale = 1);

    SkeletonData* getSkeletonData() const { return data_; }
    float getSkeletonScale() const { return scale_; }
    const std::string& getJsonFile() const { return jsonFile_; }
    const std::string& getAtlasFile() const { return atlasFile_; }

    // --- tracks
    // False (track unchanged, one log line) for an unknown animation or a negative track.
    bool setAnimation(int track, const std::string& name, bool loop);
    bool addAnimation(int track, const std::string& name, bool loop, float delay = 0);
    void clearTrack(int track = 0);
    void clearTracks();

    struct TrackEntry {
        double time = 0;  // played since it started
        double duration = 0;
        bool loop = false;
        const AnimationData* data = nullptr;
        double startAt = 0;  // queued: when it starts, in the previous entry's time
        std::string animation;
    };
    // The entry running on a track, or null.
    const TrackEntry* getCurrent(int track) const;
    // Names of the entries waiting on a track, in order.
    std::vector<std::string> getQueued(int track) const;
    // Tracks with something running or waiting, ascending.
    std::vector<int> getTrackIndices() const;
    // Duration of an animation of this skeleton, -1 when it has none of that name.
    float getAnimationDuration(const std::string& name) const;

    void setTimeScale(float s) { timeScale_ = s; }
    float getTimeScale() const { return timeScale_; }

    // One listener: called with the track index whenever an entry on it ends.
    void setTrackEndListener(TrackListener fn) { listener_ = std::move(fn); }
    void setEndListener(TrackListener fn) { setTrackEndListener(std::move(fn)); }
    void setCompleteListener(TrackListener fn) { setTrackEndListener(std::move(fn)); }
    const TrackListener& getTrackEndListener() const { return listener_; }
    // Called for each event key an animation passes, in the frame it passes it.
    void setEventListener(EventListener fn) { eventListener_ = std::move(fn); }

    // Seconds over which an entry replacing another blends from its pose (0: at once).
    void setMix(const std::string& from, const std::string& to, float duration);
    void setDefaultMix(float duration) { defaultMix_ = duration; }

    // --- pose
    void setToSetupPose();
    void setBonesToSetupPose();  // bones hold their setup pose anyway; kept for callers
    void setSlotsToSetupPose();
    // Name empty or null empties the slot. False (one log line) for an unknown slot, or an
    // attachment the slot does not have in the default skin.
    bool setAttachment(const std::string& slot, const char* name);
    bool setAttachment(const std::string& slot, const std::string& name) {
        return setAttachment(slot, name.c_str());
    }
    // The attachment a slot shows; "" for none or an unknown slot.
    std::string getAttachment(const std::string& slot) const;

    // The root bone's setup position in node units (exported position × skeleton scale). Moving
    // it moves the whole drawing, and the bounding box with it.
    Vec2 getRootBoneSetupPosition() const { return root_; }
    void setRootBoneSetupPosition(const Vec2& p) {
        root_ = p;
        markPose();
    }
    void setRootBoneSetupPosition(float x, float y) { setRootBoneSetupPosition(Vec2(x, y)); }

    // The skeleton's exported bounds in node space, scaled and moved with the root bone.
    Rect getSkeletonBounds() const;
    // The box of the posed attachments in the parent's space; with nothing drawn, an empty box
    // at the skeleton's origin.
    Rect getBoundingBox() const override;

    // A bone as posed, in skeleton space (node units): world = (a b; c d) · local + (x, y).
    struct BonePose {
        float x = 0, y = 0, rotation = 0, scaleX = 1, scaleY = 1, shearX = 0, shearY = 0;  // local
        float a = 1, b = 0, c = 0, d = 1, worldX = 0, worldY = 0;
    };
    const std::vector<BonePose>& getBonePoses() const;
    const BonePose* findBone(const std::string& name) const;

    // What a frame draws: per slot in draw order, triangles of one atlas page in node space.
    struct DrawPiece {
        int page = 0;
        SlotBlend blend = SlotBlend::Normal;
        Rgba color;
        int firstIndex = 0, indexCount = 0;
    };
    struct DrawList {
        std::vector<Vec2> positions, uvs;  // uvs: pixels of the page from its top-left corner
        std::vector<int> indices;
        std::vector<DrawPiece> pieces;
    };
    void buildDrawList(DrawList& out) const;

    void onEnter() override;
    void update(float dt) final;
    const char* getTypeName() const override { return "Skeleton"; }
    void describe(JsonWriter& w) const override;

private:
    struct MixFrom {
        const AnimationData* data = nullptr;
        double time = 0;
        bool loop = false;
        double elapsed = 0, duration = 0;
    };
    // What a frame of a track that only plays on reads and writes comes first.
    struct Track {
        int index = 0;
        bool running = false;
        bool mixing = false;
        bool events = false;    // the current entry's animation has event keys
        bool idle = false;      // a running loop, no mixing, no event keys, nothing queued
        double sinceStart = 0;  // since the last entry started; goes on after a one-shot ended
        TrackEntry current;
        std::vector<TrackEntry> queue;
        MixFrom from;
    };
    // Tracks by index, ascending. The first lives in the list itself, beside the fields an idle
    // skeleton's frame reads: a round keeps dozens of skeletons idling, and their frames are
    // bound by memory.
    class TrackList {
    public:
        size_t size() const { return hasFirst_ ? 1 + rest_.size() : 0; }
        Track& operator[](size_t i) { return i == 0 ? first_ : rest_[i - 1]; }
        const Track& operator[](size_t i) const { return i == 0 ? first_ : rest_[i - 1]; }
        Track* find(int index);
        // The track of that index, made (empty) in its place when there is none. References to
        // tracks are valid until the next track is made or removed.
        Track& at(int index);
        void erase(size_t i);
        void clear();

        template <class List, class T>
        struct Iter {
            List* list;
            size_t i;
            T& operator*() const { return (*list)[i]; }
            Iter& operator++() {
                ++i;
                return *this;
            }
            bool operator!=(const Iter& o) const { return i != o.i; }
        };
        Iter<TrackList, Track> begin() { return {this, 0}; }
        Iter<TrackList, Track> end() { return {this, size()}; }
        Iter<const TrackList, const Track> begin() const { return {this, 0}; }
        Iter<const TrackList, const Track> end() const { return {this, size()}; }

    private:
        std::vector<Track> rest_;
        bool hasFirst_ = false;
        Track first_;
    };
    static TrackEntry entryOf(const AnimationData* anim, bool loop);
    static void refreshIdle(Track& t);
    bool checkTrack(int track, const std::string& name, const char* op, const AnimationData*& anim) const;
    Track* findTrack(int index);
    const Track* findTrack(int index) const;
    void setCurrent(Track& t, TrackEntry e);
    void endCurrent(Track& t);
    void advanceTrack(Track& t, double dt);
    void deliverEnds();
    void startMix(Track& t, const TrackEntry& previous, const AnimationData* next);
    void fireEvents(const Track& t, double from, double to);
    void markPose() { poseDirty_ = true; }
    void ensurePose() const;
    void computePose();
    void applyAnimation(const AnimationData& a, double time, bool loop, float alpha);
    void updateWorld(size_t bone);
    void updateWorldFrom(size_t bone, bool self);
    void applyIk(size_t index);
    void applyTransform(size_t index);
    void setupPoseState();
    void adopt(SkeletonData* data, float scale);
    void swapData(SkeletonData* data, float scale, const std::string* json, const std::string* atlas);

    // What every frame reads, together: 64 bytes from here to the first track's clocks. (Aligning
    // the node to a cache line measured no faster: the aligned allocation costs what it saves.)
    float timeScale_ = 1;
    bool poseDirty_ = true;  // the pose, a function of the tracks and setup, is recomputed when looked at
    bool delivering_ = false;
    TrackList tracks_;

    SkeletonData* data_ = nullptr;  // retained
    std::string jsonFile_, atlasFile_;
    float scale_ = 1;
    Vec2 root_;
    std::vector<const AttachmentData*> attachments_;  // by slot: the setup's, or what the code set
    std::vector<const AttachmentData*> shown_;        // by slot: that under the running keys
    TrackListener listener_;
    struct Pending {
        int track = 0;
        bool isEvent = false;  // else the entry ended
        EventKey event;        // a copy: the listener may reload the node and free the data
    };
    std::vector<Pending> pendingEnds_;  // handed out from the front
    size_t pendingNext_ = 0;
    EventListener eventListener_;
    std::map<std::pair<std::string, std::string>, float> mixes_;
    float defaultMix_ = 0;
    std::vector<bool> heldByCode_;  // slots whose attachment the code set: keys leave them be

    // The pose.
    struct IkState {
        float mix = 1, softness = 0;
        int bend = 1;
        bool compress = false, stretch = false;
    };
    struct TransformState {
        float mix[6] = {1, 1, 1, 1, 1, 1};
    };
    std::vector<BonePose> bones_;
    std::vector<Rgba> slotColors_;
    std::vector<int> drawOrder_;
    std::vector<IkState> ikState_;
    std::vector<TransformState> transformState_;
    std::vector<std::pair<int, int>> constraintOrder_;  // (0 ik / 1 transform, index) by order
    std::vector<char> touched_;  // scratch: bones whose world a constraint changed
    mutable DrawList boxList_;   // scratch of getBoundingBox
};

}  // namespace eng
