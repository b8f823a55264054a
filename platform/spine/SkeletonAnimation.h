// The skeleton node: plays animations of a Spine skeleton on numbered tracks and tells a
// listener when an animation entry ends. Bones are not posed here; what is kept exact is which
// animation runs on which track, for how long, and when each entry ends.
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

#include <deque>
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
        std::string animation;
        bool loop = false;
        double duration = 0;
        double time = 0;     // played since it started
        double startAt = 0;  // queued: when it starts, in the previous entry's time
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
    void setRootBoneSetupPosition(const Vec2& p) { root_ = p; }
    void setRootBoneSetupPosition(float x, float y) { root_ = Vec2(x, y); }

    // The skeleton's exported bounds in node space, scaled and moved with the root bone.
    Rect getSkeletonBounds() const;
    Rect getBoundingBox() const override;

    void onEnter() override;
    void update(float dt) override;
    const char* getTypeName() const override { return "Skeleton"; }
    void describe(JsonWriter& w) const override;

private:
    struct Track {
        bool running = false;
        TrackEntry current;
        double sinceStart = 0;  // since the last entry started; goes on after a one-shot ended
        std::deque<TrackEntry> queue;
    };
    bool checkTrack(int track, const std::string& name, const char* op, const AnimationData*& anim) const;
    void endCurrent(int track, Track& t);
    void advanceTrack(int index, Track& t, double dt);
    void deliverEnds();
    void adopt(SkeletonData* data, float scale);
    void swapData(SkeletonData* data, float scale, const std::string* json, const std::string* atlas);

    SkeletonData* data_ = nullptr;  // retained
    std::string jsonFile_, atlasFile_;
    float scale_ = 1;
    float timeScale_ = 1;
    Vec2 root_;
    std::vector<const AttachmentData*> attachments_;  // by slot
    std::map<int, Track> tracks_;
    TrackListener listener_;
    std::deque<int> pendingEnds_;
    bool delivering_ = false;
};

}  // namespace eng
