// The skeleton node's pose: animations applied over the setup pose, world transforms, IK and
// transform constraints, and the triangles each slot draws.
#include <algorithm>
#include <cmath>
#include <numbers>

#include "spine/SkeletonAnimation.h"

namespace eng {

namespace {

// Poses and exported data keep angles in degrees. This factor is applied just before a sine or
// cosine, and divided out after an arctangent.
constexpr float kDeg = std::numbers::pi_v<float> / 180;

// An angle difference in degrees brought to [-180, 180].
float wrap(float deg) { return deg - 360 * std::round(deg / 360); }

float lerp(float a, float b, float t) { return a + (b - a) * t; }

// Index of the last key at or before t, -1 before the first.
int keyAt(const std::vector<float>& times, float t) {
    // `upper_bound` finds the first key later than t, so a key exactly at t counts as reached and
    // the last of several equal times wins: with times 0, 1, 1, 2 and t = 1 the result is index 2.
    return static_cast<int>(std::upper_bound(times.begin(), times.end(), t) - times.begin()) - 1;
}

}  // namespace

// Sizes the per-bone, per-slot and per-constraint state to `data_`. `computePose` writes into
// these vectors by index without growing most of them, so this has to run before the first pose
// and again whenever `data_` changes.
void SkeletonAnimation::setupPoseState() {
    const auto& bones = data_->getBones();
    bones_.assign(bones.size(), BonePose{});
    touched_.assign(bones.size(), 0);
    slotColors_.assign(data_->getSlots().size(), Rgba{});
    drawOrder_.clear();
    ikState_.assign(data_->getIkConstraints().size(), IkState{});
    transformState_.assign(data_->getTransformConstraints().size(), TransformState{});
    // Each entry is a pair of kind (0 for IK, 1 for transform) and index into that kind's list, so
    // both kinds can be run in one shared order.
    constraintOrder_.clear();
    for (size_t i = 0; i < data_->getIkConstraints().size(); ++i) constraintOrder_.emplace_back(0, static_cast<int>(i));
    for (size_t i = 0; i < data_->getTransformConstraints().size(); ++i)
        constraintOrder_.emplace_back(1, static_cast<int>(i));
    auto orderOf = [&](const std::pair<int, int>& c) {
        return c.first == 0 ? data_->getIkConstraints()[static_cast<size_t>(c.second)].order
                            : data_->getTransformConstraints()[static_cast<size_t>(c.second)].order;
    };
    // The sort is stable, so constraints with equal `order` keep the sequence they were added in:
    // IK before transform, then file order.
    std::stable_sort(constraintOrder_.begin(), constraintOrder_.end(),
                     [&](auto& a, auto& b) { return orderOf(a) < orderOf(b); });
    poseDirty_ = true;
}

// Const so that getters and `buildDrawList` can bring the pose up to date on demand. Several
// changes between two reads cost one recomputation.
void SkeletonAnimation::ensurePose() const {
    if (poseDirty_) const_cast<SkeletonAnimation*>(this)->computePose();
}

// The reference shows the live pose: the next recomputation overwrites its contents, and
// `setupPoseState` may reallocate it.
const std::vector<SkeletonAnimation::BonePose>& SkeletonAnimation::getBonePoses() const {
    ensurePose();
    return bones_;
}

const SkeletonAnimation::BonePose* SkeletonAnimation::findBone(const std::string& name) const {
    const auto& bones = data_->getBones();
    // Linear search in which the first bone of that name wins. The pose is computed only on a hit,
    // and an unknown name gives null.
    for (size_t i = 0; i < bones.size(); ++i)
        if (bones[i].name == name) return &getBonePoses()[i];
    return nullptr;
}

// Rebuilds the whole pose from setup values, so nothing accumulates between calls. Setup is
// overlaid by the tracks' local values, those become world matrices, and constraints then correct
// the matrices. The order matters: constraints measure world positions, and animation also sets
// their mixes.
void SkeletonAnimation::computePose() {
    poseDirty_ = false;
    const auto& bones = data_->getBones();
    for (size_t i = 0; i < bones.size(); ++i) {
        const BoneData& d = bones[i];
        BonePose& b = bones_[i];
        b.x = d.x * scale_, b.y = d.y * scale_;
        b.rotation = d.rotation, b.scaleX = d.scaleX, b.scaleY = d.scaleY, b.shearX = d.shearX, b.shearY = d.shearY;
    }
    // The root takes its position from `root_`, with no `scale_` applied, in place of the exported
    // setup position. This assumes the data has at least one bone.
    bones_[0].x = root_.x, bones_[0].y = root_.y;
    // Slots start from the attachments chosen on the node; animation keys then replace them in
    // this copy only, leaving `attachments_` intact for the next pass.
    shown_ = attachments_;
    const auto& slots = data_->getSlots();
    for (size_t i = 0; i < slots.size(); ++i) slotColors_[i] = slots[i].color;
    drawOrder_.resize(slots.size());
    for (size_t i = 0; i < slots.size(); ++i) drawOrder_[i] = static_cast<int>(i);
    const auto& iks = data_->getIkConstraints();
    for (size_t i = 0; i < iks.size(); ++i)
        ikState_[i] = IkState{iks[i].mix, iks[i].softness, iks[i].bend, iks[i].compress, iks[i].stretch};
    const auto& tcs = data_->getTransformConstraints();
    for (size_t i = 0; i < tcs.size(); ++i) std::copy(tcs[i].mix, tcs[i].mix + 6, transformState_[i].mix);

    // Tracks apply in sequence onto the same pose, so a later track overrides, or while mixing
    // blends over, what earlier ones wrote.
    for (const Track& t : tracks_) {
        if (!t.running || !t.current.data) continue;
        float alpha = 1;
        if (t.mixing && t.from.data && t.from.duration > 0) {
            // The outgoing animation goes on at full strength and the incoming one is then blended
            // over it: 0.1 s into a 0.4 s mix, alpha is 0.25. A zero mix duration skips this
            // branch, which also avoids dividing by zero.
            applyAnimation(*t.from.data, t.from.time, t.from.loop, 1);
            alpha = static_cast<float>(std::clamp(t.from.elapsed / t.from.duration, 0.0, 1.0));
        }
        applyAnimation(*t.current.data, t.current.time, t.current.loop, alpha);
    }

    // A single pass in index order is enough only because parents come before their children in
    // the bone list.
    for (size_t i = 0; i < bones_.size(); ++i) updateWorld(i);
    // Each constraint updates the bones below the ones it changes before the next runs, so later
    // constraints see the results of earlier ones.
    for (auto [kind, index] : constraintOrder_) {
        if (kind == 0)
            applyIk(static_cast<size_t>(index));
        else
            applyTransform(static_cast<size_t>(index));
    }
}

void SkeletonAnimation::applyAnimation(const AnimationData& a, double time, bool loop, float alpha) {
    double d = a.duration;
    // Looping wraps the time, so 2.5 s in a 1 s animation samples 0.5 s; otherwise the time holds
    // at the last key. The check on `d` keeps `fmod` from a zero divisor.
    float t = static_cast<float>(loop && d > 0 ? std::fmod(time, d) : std::min(time, d));
    const auto& bones = data_->getBones();
    float v[6];
    for (const Timeline& tl : a.timelines) {
        // Before its first key a timeline leaves the value alone, so the setup pose or an earlier
        // track shows through. `v` has room for six channels, the number a transform timeline
        // uses.
        if (!tl.keys.sample(t, v)) continue;
        size_t target = static_cast<size_t>(tl.target);
        switch (tl.type) {
        case Timeline::Rotate: {
            BonePose& b = bones_[target];
            // Keys are offsets from the setup rotation. The difference is wrapped so that blending
            // turns the short way: from 170 to -170 at alpha 0.5 it adds 10 and gives 180, not 0.
            b.rotation += wrap(bones[target].rotation + v[0] - b.rotation) * alpha;
            break;
        }
        case Timeline::Translate:
        case Timeline::TranslateX:
        case Timeline::TranslateY: {
            BonePose& b = bones_[target];
            // The root's setup position is the node's to move.
            float sx = target == 0 ? root_.x : bones[target].x * scale_;
            float sy = target == 0 ? root_.y : bones[target].y * scale_;
            // Translation keys are offsets from the setup position in exported units, hence
            // `scale_` on the key. Single-axis timelines have one channel, so TranslateY reads
            // `v[0]` where Translate reads `v[1]`; scale and shear below follow the same pattern.
            if (tl.type != Timeline::TranslateY) b.x = lerp(b.x, sx + v[0] * scale_, alpha);
            if (tl.type == Timeline::Translate) b.y = lerp(b.y, sy + v[1] * scale_, alpha);
            if (tl.type == Timeline::TranslateY) b.y = lerp(b.y, sy + v[0] * scale_, alpha);
            break;
        }
        case Timeline::Scale:
        case Timeline::ScaleX:
        case Timeline::ScaleY: {
            BonePose& b = bones_[target];
            // Scale keys multiply the setup scale rather than add to it: a setup scale of 2 with a
            // key of 1.5 gives 3.
            if (tl.type != Timeline::ScaleY) b.scaleX = lerp(b.scaleX, bones[target].scaleX * v[0], alpha);
            if (tl.type == Timeline::Scale) b.scaleY = lerp(b.scaleY, bones[target].scaleY * v[1], alpha);
            if (tl.type == Timeline::ScaleY) b.scaleY = lerp(b.scaleY, bones[target].scaleY * v[0], alpha);
            break;
        }
        case Timeline::Shear:
        case Timeline::ShearX:
        case Timeline::ShearY: {
            BonePose& b = bones_[target];
            if (tl.type != Timeline::ShearY) b.shearX = lerp(b.shearX, bones[target].shearX + v[0], alpha);
            if (tl.type == Timeline::Shear) b.shearY = lerp(b.shearY, bones[target].shearY + v[1], alpha);
            if (tl.type == Timeline::ShearY) b.shearY = lerp(b.shearY, bones[target].shearY + v[0], alpha);
            break;
        }
        case Timeline::Rgba4:
        case Timeline::Rgb3:
        case Timeline::Alpha1: {
            Rgba& c = slotColors_[target];
            if (tl.type == Timeline::Alpha1) {
                c.a = lerp(c.a, v[0], alpha);
                break;
            }
            // Colour keys replace the setup colour instead of being relative to it. Rgb3 leaves
            // alpha as it was.
            c.r = lerp(c.r, v[0], alpha), c.g = lerp(c.g, v[1], alpha), c.b = lerp(c.b, v[2], alpha);
            if (tl.type == Timeline::Rgba4) c.a = lerp(c.a, v[3], alpha);
            break;
        }
        case Timeline::Ik: {
            IkState& s = ikState_[target];
            s.mix = lerp(s.mix, v[0], alpha);
            s.softness = lerp(s.softness, v[1], alpha);
            int k = std::max(0, keyAt(tl.keys.times, t));
            // Bend direction and the flags cannot be interpolated, so they come from the key at or
            // before t and switch once the blend reaches half.
            if (alpha >= 0.5f && static_cast<size_t>(k) < tl.bend.size()) {
                s.bend = tl.bend[static_cast<size_t>(k)];
                s.compress = (tl.ikFlags[static_cast<size_t>(k)] & 1) != 0;
                s.stretch = (tl.ikFlags[static_cast<size_t>(k)] & 2) != 0;
            }
            break;
        }
        case Timeline::Transform: {
            TransformState& s = transformState_[target];
            for (int i = 0; i < 6; ++i) s.mix[i] = lerp(s.mix[i], v[i], alpha);
            break;
        }
        }
    }
    // Attachments and draw order are also all-or-nothing: the incoming animation takes them over
    // at half of the mix, and until then those of the outgoing one stay.
    if (alpha < 0.5f) return;
    for (const AttachmentKeys& k : a.attachments) {
        size_t slot = static_cast<size_t>(k.slot);
        // A slot held by code keeps the attachment copied from `attachments_`, whatever the
        // animation keys say.
        if (heldByCode_[slot]) continue;
        int i = keyAt(k.times, t);
        if (i >= 0) shown_[slot] = k.attachments[static_cast<size_t>(i)];
    }
    if (!a.drawOrder.empty()) {
        int i = -1;
        while (static_cast<size_t>(i + 1) < a.drawOrder.size() && a.drawOrder[static_cast<size_t>(i + 1)].time <= t) ++i;
        if (i >= 0) {
            const auto& order = a.drawOrder[static_cast<size_t>(i)].order;
            // An empty order stands for the setup order. Its size differs from the slot count, so
            // it takes the other branch, which also catches an order of the wrong length.
            if (order.size() == drawOrder_.size()) drawOrder_ = order;
            else
                for (size_t s = 0; s < drawOrder_.size(); ++s) drawOrder_[s] = static_cast<int>(s);
        }
    }
}

// Builds the bone's world matrix from its local values and its parent's finished matrix, so the
// parent must be updated first. (a, c) is the bone's x axis in the world and (b, d) its y axis.
void SkeletonAnimation::updateWorld(size_t i) {
    BonePose& b = bones_[i];
    const BoneData& d = data_->getBones()[i];
    // Each axis gets its own angle, so shear tilts one without the other. Without shear they are
    // 90 degrees apart: a rotation of 90 at scale 1 gives a = 0, b = -1, c = 1, d = 0.
    float rx = (b.rotation + b.shearX) * kDeg, ry = (b.rotation + 90 + b.shearY) * kDeg;
    float la = std::cos(rx) * b.scaleX, lb = std::cos(ry) * b.scaleY;
    float lc = std::sin(rx) * b.scaleX, ld = std::sin(ry) * b.scaleY;
    if (d.parent < 0) {
        b.a = la, b.b = lb, b.c = lc, b.d = ld;
        b.worldX = b.x, b.worldY = b.y;
        return;
    }
    const BonePose& p = bones_[static_cast<size_t>(d.parent)];
    // The position goes through the parent's full matrix in every inherit mode; the modes below
    // affect only the axes.
    b.worldX = p.a * b.x + p.b * b.y + p.worldX;
    b.worldY = p.c * b.x + p.d * b.y + p.worldY;
    // The part of the parent's matrix the bone takes on.
    float qa = p.a, qb = p.b, qc = p.c, qd = p.d;
    switch (d.inherit) {
    case Inherit::Normal:
        break;
    case Inherit::OnlyTranslation:
        qa = 1, qb = 0, qc = 0, qd = 1;
        break;
    case Inherit::NoRotationOrReflection: {
        // The parent's matrix without its rotation: the upper-triangular factor of
        // rotation × (scale and shear), with a positive determinant.
        float n0 = std::hypot(p.a, p.c);
        float det = std::fabs(p.a * p.d - p.b * p.c);
        if (n0 > 1e-6f) {
            // The x axis is laid along the world's x axis at its old length, and the y axis keeps
            // its component along it and its height above it. A parent turned by 90 with scales 3
            // and 2 (a = 0, b = -2, c = 3, d = 0) gives n0 = 3, qb = 0 and qd = 6 / 3 = 2.
            qa = n0, qb = (p.a * p.b + p.c * p.d) / n0, qc = 0, qd = det / n0;
        } else {
            // With the x axis scaled to nothing there is no direction to measure from and n0
            // cannot divide, so only the length of the y axis is kept.
            qa = 0, qb = 0, qc = 0, qd = std::hypot(p.b, p.d);
        }
        break;
    }
    case Inherit::NoScale:
    case Inherit::NoScaleOrReflection: {
        // Only the direction of the parent's x axis survives, as a pure rotation, which drops its
        // shear along with its scale.
        float th = std::atan2(p.c, p.a);
        float cs = std::cos(th), sn = std::sin(th);
        qa = cs, qb = -sn, qc = sn, qd = cs;
        // A negative determinant means the parent is mirrored. NoScale keeps that by flipping the
        // y axis, while NoScaleOrReflection leaves the plain rotation.
        if (d.inherit == Inherit::NoScale && p.a * p.d - p.b * p.c < 0) qb = sn, qd = -cs;
        break;
    }
    }
    b.a = qa * la + qb * lc, b.b = qa * lb + qb * ld;
    b.c = qc * la + qd * lc, b.d = qc * lb + qd * ld;
}

// Recomputes the bones under `bone` (and it too with `self`) after a constraint changed it.
void SkeletonAnimation::updateWorldFrom(size_t bone, bool self) {
    const auto& bones = data_->getBones();
    // `touched_` marks the changed subtree. Since parents precede children, one forward pass finds
    // it: with parents -1, 0, 1, 0 and a start at bone 1, bone 2 is updated and bone 3 is not.
    std::fill(touched_.begin(), touched_.end(), 0);
    touched_[bone] = 1;
    if (self) updateWorld(bone);
    for (size_t j = bone + 1; j < bones.size(); ++j)
        if (bones[j].parent >= 0 && touched_[static_cast<size_t>(bones[j].parent)]) {
            touched_[j] = 1;
            updateWorld(j);
        }
}

namespace {

// Which way a change of a bone's local rotation turns it in the world: against it under a
// mirrored parent.
float turnSign(const std::vector<SkeletonAnimation::BonePose>& poses, const std::vector<BoneData>& bones, size_t i) {
    int p = bones[i].parent;
    // In these modes the part taken from the parent has no mirroring, so local and world rotation
    // turn the same way.
    if (p < 0 || bones[i].inherit == Inherit::OnlyTranslation || bones[i].inherit == Inherit::NoScaleOrReflection ||
        bones[i].inherit == Inherit::NoRotationOrReflection)
        return 1;
    const auto& q = poses[static_cast<size_t>(p)];
    return q.a * q.d - q.b * q.c < 0 ? -1.0f : 1.0f;
}

float angleOf(float x, float y) { return std::atan2(y, x) / kDeg; }

}  // namespace

void SkeletonAnimation::applyIk(size_t index) {
    const IkConstraintData& c = data_->getIkConstraints()[index];
    const IkState& s = ikState_[index];
    // A mix of 0 leaves the bones exactly as they are and saves recomputing the subtree.
    if (s.mix == 0) return;
    const auto& bones = data_->getBones();
    const BonePose& target = bones_[static_cast<size_t>(c.target)];
    // Copied by value, so the goal stays put even if turning the bones moves the target.
    float tx = target.worldX, ty = target.worldY;
    size_t pi = static_cast<size_t>(c.bones[0]);
    if (c.bones.size() == 1) {
        BonePose& b = bones_[pi];
        float want = angleOf(tx - b.worldX, ty - b.worldY), now = angleOf(b.a, b.c);
        // The turn is measured in the world but added to the local rotation, so the sign is
        // reversed under a mirrored parent. The mix takes a fraction of the shortest turn.
        b.rotation += wrap(want - now) * s.mix * turnSign(bones_, bones, pi);
        float len = bones[pi].length * scale_ * std::hypot(b.a, b.c);
        float dist = std::hypot(tx - b.worldX, ty - b.worldY);
        if (len > 1e-4f && ((s.stretch && dist > len) || (s.compress && dist < len))) {
            // Scales the bone toward the target's distance: length 100, distance 150 and mix 0.5
            // give 1.25. Stretch acts only when the target is beyond the tip and compress only
            // when it is nearer.
            float f = (dist / len - 1) * s.mix + 1;
            b.scaleX *= f;
            if (c.uniform) b.scaleY *= f;
        }
        updateWorldFrom(pi, true);
        return;
    }
    size_t ci = static_cast<size_t>(c.bones[1]);
    BonePose& p = bones_[pi];
    const BonePose& ch = bones_[ci];
    // Bone lengths are measured in the world, so animated scale counts. The first is the distance
    // between the two joints, not the parent's exported length.
    float l1 = std::hypot(ch.worldX - p.worldX, ch.worldY - p.worldY);
    float l2 = bones[ci].length * scale_ * std::hypot(ch.a, ch.c);
    // With both joints in one place there is no triangle to solve, and the division by `l1` below
    // would fail.
    if (l1 < 1e-4f) return;
    float dx = tx - p.worldX, dy = ty - p.worldY;
    float dist = std::hypot(dx, dy), d = dist;
    // Softness: the last `soft` units of reach are approached ever more slowly.
    float soft = s.softness * scale_, reach = l1 + l2;
    // With reach 100, softness 20 and a target at distance 100, d becomes 80 + 20 * (1 - e^-1),
    // about 92.6, so the limb straightens gradually instead of snapping.
    if (soft > 0 && d > reach - soft) d = reach - soft + soft * (1 - std::exp(-(d - (reach - soft)) / soft));
    if (s.stretch && dist > reach && reach > 1e-4f) {
        float f = (dist / reach - 1) * s.mix + 1;
        p.scaleX *= f;
        if (c.uniform) p.scaleY *= f;
        l1 *= f, l2 *= f;
        // Stretching makes up the missing reach, so the full distance replaces the softened one.
        d = dist;
    }
    // Law of cosines for the angle at the parent joint: lengths 3 and 4 at distance 5 give 18 / 30
    // = 0.6, about 53 degrees. The clamp turns a target out of reach into a straight limb, and one
    // too close into a folded one, instead of a NaN.
    float cosA = d > 1e-6f ? std::clamp((l1 * l1 + d * d - l2 * l2) / (2 * l1 * d), -1.0f, 1.0f) : 1;
    float toTarget = angleOf(dx, dy);
    // `bend` picks which side of the line to the target the middle joint lies on.
    float want = toTarget - static_cast<float>(s.bend) * std::acos(cosA) / kDeg;
    float now = angleOf(ch.worldX - p.worldX, ch.worldY - p.worldY);
    p.rotation += wrap(want - now) * s.mix * turnSign(bones_, bones, pi);
    // The child must be refreshed before its own turn is worked out, because turning the parent
    // has moved its joint and its axes.
    updateWorldFrom(pi, true);
    BonePose& cb = bones_[ci];
    // The child aims at the point at distance d toward the target, which is short of the target
    // itself when softness reduced d.
    float ex = p.worldX + d * std::cos(toTarget * kDeg), ey = p.worldY + d * std::sin(toTarget * kDeg);
    float cwant = angleOf(ex - cb.worldX, ey - cb.worldY), cnow = angleOf(cb.a, cb.c);
    cb.rotation += wrap(cwant - cnow) * s.mix * turnSign(bones_, bones, ci);
    updateWorldFrom(ci, true);
}

void SkeletonAnimation::applyTransform(size_t index) {
    const TransformConstraintData& c = data_->getTransformConstraints()[index];
    const float* m = transformState_[index].mix;
    // A reference, not a copy: if moving one of the bones also moves the target, the following
    // bones see its new pose.
    const BonePose& t = bones_[static_cast<size_t>(c.target)];
    for (int bi : c.bones) {
        size_t i = static_cast<size_t>(bi);
        if (i == static_cast<size_t>(c.target)) continue;
        BonePose& b = bones_[i];
        // Local mode edits the values relative to each bone's parent, and the matrices are then
        // rebuilt from them. World mode further down edits the matrix directly.
        if (c.local) {
            if (c.relative) {
                b.rotation += (t.rotation + c.rotation) * m[0];
                b.x += (t.x + c.x * scale_) * m[1], b.y += (t.y + c.y * scale_) * m[2];
                // Relative scale adds a share of the target's departure from 1: a target scale of
                // 1.5 with no offset at mix 0.5 multiplies by 1.25.
                b.scaleX *= 1 + (t.scaleX - 1 + c.scaleX) * m[3], b.scaleY *= 1 + (t.scaleY - 1 + c.scaleY) * m[4];
                b.shearY += (t.shearY + c.shearY) * m[5];
            } else {
                b.rotation += wrap(t.rotation + c.rotation - b.rotation) * m[0];
                b.x = lerp(b.x, t.x + c.x * scale_, m[1]), b.y = lerp(b.y, t.y + c.y * scale_, m[2]);
                b.scaleX = lerp(b.scaleX, t.scaleX + c.scaleX, m[3]), b.scaleY = lerp(b.scaleY, t.scaleY + c.scaleY, m[4]);
                b.shearY = lerp(b.shearY, t.shearY + c.shearY, m[5]);
            }
            updateWorldFrom(i, true);
            continue;
        }
        float ox = c.x * scale_, oy = c.y * scale_;
        // The offset lies in the target's own space, so it turns and scales with the target.
        float px = t.a * ox + t.b * oy + t.worldX, py = t.c * ox + t.d * oy + t.worldY;
        float turn = c.relative ? angleOf(t.a, t.c) + c.rotation : wrap(angleOf(t.a, t.c) + c.rotation - angleOf(b.a, b.c));
        if (m[0] != 0) {
            float r = turn * m[0] * kDeg, cs = std::cos(r), sn = std::sin(r);
            float a = b.a, bb = b.b, cc = b.c, d = b.d;
            // Both axes turn by the same angle, which keeps the bone's scale and shear.
            b.a = cs * a - sn * cc, b.c = sn * a + cs * cc;
            b.b = cs * bb - sn * d, b.d = sn * bb + cs * d;
        }
        if (c.relative) {
            b.worldX += px * m[1], b.worldY += py * m[2];
        } else {
            b.worldX = lerp(b.worldX, px, m[1]), b.worldY = lerp(b.worldY, py, m[2]);
        }
        auto scaleAxis = [&](float& x, float& y, float want, float mix, bool relative) {
            float len = std::hypot(x, y);
            if (len < 1e-6f || mix == 0) return;
            // Absolute mode moves the axis length toward the wanted one: from 2 to 3 at mix 0.5
            // gives 2.5, a factor of 1.25. Relative mode multiplies by the mixed factor itself, so
            // a wanted 3 at mix 0.5 doubles the axis. The length check above prevents a division
            // by zero.
            float f = relative ? 1 + (want - 1) * mix : (len + (want - len) * mix) / len;
            x *= f, y *= f;
        };
        scaleAxis(b.a, b.c, std::hypot(t.a, t.c) + c.scaleX, m[3], c.relative);
        scaleAxis(b.b, b.d, std::hypot(t.b, t.d) + c.scaleY, m[4], c.relative);
        if (m[5] != 0) {
            // The angle from the x axis to the y axis, moved toward the target's.
            float tShear = angleOf(t.b, t.d) - angleOf(t.a, t.c), bShear = angleOf(b.b, b.d) - angleOf(b.a, b.c);
            // Relative mode adds only what the target's axes deviate from a right angle; absolute
            // mode closes the gap between the two angles.
            float change = c.relative ? wrap(tShear - 90 + c.shearY) : wrap(tShear + c.shearY - bShear);
            float r = (angleOf(b.b, b.d) + change * m[5]) * kDeg, len = std::hypot(b.b, b.d);
            // Only the y axis turns, at unchanged length, so the bone's direction stays as set
            // above.
            b.b = std::cos(r) * len, b.d = std::sin(r) * len;
        }
        // The bone itself is left out: its changes exist only in the world matrix, and rebuilding
        // it from the local values would discard them.
        updateWorldFrom(i, false);
    }
}

// --- drawing

namespace {

// A point of a region's original picture (pixels from its bottom-left corner) on its page
// (pixels from the page's top-left corner), with the region's packing turn.
Vec2 pagePoint(const AtlasRegion& r, float ox, float oy) {
    float ux = ox - r.offsetX, uy = oy - r.offsetY;  // within the packed picture, upright
    float w = static_cast<float>(r.width), h = static_cast<float>(r.height);
    float x = static_cast<float>(r.x), y = static_cast<float>(r.y);
    switch (r.degrees) {
    // Turned by a quarter, the region covers h by w pixels on the page while `width` and `height`
    // stay upright. For a 10 by 20 region at (100, 50), the bottom-right corner (10, 0) lands on
    // (100, 60).
    case 90: return {x + uy, y + ux};
    case 180: return {x + w - ux, y + uy};
    case 270: return {x + h - uy, y + w - ux};
    // The picture's y runs up and the page's runs down, hence the flip.
    default: return {x + ux, y + h - uy};
    }
}

}  // namespace

// Refills `out` with one piece per visible slot, back to front in `drawOrder_`. Positions are in
// the skeleton's space after constraints, and texture coordinates are in page pixels, not
// fractions.
void SkeletonAnimation::buildDrawList(DrawList& out) const {
    ensurePose();
    out.positions.clear(), out.uvs.clear(), out.indices.clear(), out.pieces.clear();
    const Atlas& atlas = data_->getAtlas();
    const auto& slots = data_->getSlots();
    for (int si : drawOrder_) {
        size_t s = static_cast<size_t>(si);
        const AttachmentData* a = shown_[s];
        if (!a || !a->drawable || a->region < 0) continue;
        const AtlasRegion& r = atlas.regions[static_cast<size_t>(a->region)];
        if (r.page < 0 || static_cast<size_t>(r.page) >= atlas.pages.size()) continue;
        const BonePose& b = bones_[static_cast<size_t>(slots[s].bone)];
        // Regions without a recorded original size count as unstripped, so the packed size stands
        // in for it.
        float ow = static_cast<float>(r.originalWidth > 0 ? r.originalWidth : r.width);
        float oh = static_cast<float>(r.originalHeight > 0 ? r.originalHeight : r.height);
        if (ow <= 0 || oh <= 0) continue;
        DrawPiece piece;
        piece.page = r.page;
        piece.blend = slots[s].blend;
        const Rgba& sc = slotColors_[s];
        piece.color = Rgba{sc.r * a->color.r, sc.g * a->color.g, sc.b * a->color.b, sc.a * a->color.a};
        piece.firstIndex = static_cast<int>(out.indices.size());
        // Pieces share one vertex array, so each piece's indices are shifted by the number of
        // vertices already there.
        int base = static_cast<int>(out.positions.size());
        auto onBone = [&](const BonePose& bone, float x, float y) {
            return Vec2(bone.a * x + bone.b * y + bone.worldX, bone.c * x + bone.d * y + bone.worldY);
        };
        if (a->type == "region") {
            // If either dimension is given, both are taken from the attachment; only when neither
            // is does the original picture's size apply.
            float w = a->width > 0 || a->height > 0 ? a->width : ow, h = a->width > 0 || a->height > 0 ? a->height : oh;
            // Attachment units per original pixel; the packed part sits where the stripped
            // whitespace leaves it.
            float px = w / ow * a->scaleX * scale_, py = h / oh * a->scaleY * scale_;
            // The attachment's origin is the centre of the original picture, not of the packed
            // part: a 100 pixel wide picture at unit scale with 10 pixels stripped on the left
            // starts at -40.
            float x0 = -ow / 2 * px + r.offsetX * px, y0 = -oh / 2 * py + r.offsetY * py;
            float x1 = x0 + static_cast<float>(r.width) * px, y1 = y0 + static_cast<float>(r.height) * py;
            float cs = std::cos(a->rotation * kDeg), sn = std::sin(a->rotation * kDeg);
            float ax = a->x * scale_, ay = a->y * scale_;
            const float corners[4][2] = {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}};
            // Same corner order as `corners`, so each position is paired with its own pixel.
            const float pix[4][2] = {{r.offsetX, r.offsetY},
                                     {r.offsetX + static_cast<float>(r.width), r.offsetY},
                                     {r.offsetX + static_cast<float>(r.width), r.offsetY + static_cast<float>(r.height)},
                                     {r.offsetX, r.offsetY + static_cast<float>(r.height)}};
            for (int k = 0; k < 4; ++k) {
                float lx = corners[k][0] * cs - corners[k][1] * sn + ax, ly = corners[k][0] * sn + corners[k][1] * cs + ay;
                out.positions.push_back(onBone(b, lx, ly));
                out.uvs.push_back(pagePoint(r, pix[k][0], pix[k][1]));
            }
            out.indices.insert(out.indices.end(), {base, base + 1, base + 2, base, base + 2, base + 3});
        } else {
            size_t n = static_cast<size_t>(a->vertexCount);
            if (a->weighted) {
                // Two cursors walk the packed arrays: `bi` passes each vertex's influence count
                // and then its bone indices, and `wi` moves three floats per influence.
                size_t wi = 0, bi = 0;
                for (size_t v = 0; v < n; ++v) {
                    int count = a->weightBones[bi++];
                    Vec2 p;
                    for (int j = 0; j < count; ++j, ++bi, wi += 3) {
                        const BonePose& wb = bones_[static_cast<size_t>(a->weightBones[bi])];
                        // Each influence stores the vertex in its own bone's space, so the
                        // weighted sum is already a world position and the slot's bone plays no
                        // part.
                        Vec2 q = onBone(wb, a->weights[wi] * scale_, a->weights[wi + 1] * scale_);
                        p = p + q * a->weights[wi + 2];
                    }
                    out.positions.push_back(p);
                }
            } else {
                for (size_t v = 0; v < n; ++v)
                    out.positions.push_back(onBone(b, a->vertices[2 * v] * scale_, a->vertices[2 * v + 1] * scale_));
            }
            for (size_t v = 0; v < n; ++v)
                out.uvs.push_back(pagePoint(r, a->uvs[2 * v] * ow, (1 - a->uvs[2 * v + 1]) * oh));
            for (uint16_t t : a->triangles) out.indices.push_back(base + t);
        }
        piece.indexCount = static_cast<int>(out.indices.size()) - piece.firstIndex;
        out.pieces.push_back(piece);
    }
}

}  // namespace eng
