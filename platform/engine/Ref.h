// Reference counting with a per-frame autorelease pool.
//
// Objects start with one reference. `create()` factories hand the object to the pool, which
// drops that reference when the director drains it at the end of the frame, so an object
// that nobody retained by then is deleted. Parents retain their children.
#pragma once

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

namespace eng {

class Ref {
public:
    Ref(const Ref&) = delete;
    Ref& operator=(const Ref&) = delete;
    virtual ~Ref();

    void retain() { ++refCount_; }
    void release();
    Ref* autorelease();
    uint32_t getReferenceCount() const { return refCount_; }

protected:
    Ref() = default;

private:
    uint32_t refCount_ = 1;
};

class AutoreleasePool {
public:
    static AutoreleasePool& instance();
    void add(Ref* r) { objects_.push_back(r); }
    // Releases every pooled object once. Objects autoreleased while draining go to the next round.
    void drain();
    bool contains(const Ref* r) const;
    size_t size() const { return objects_.size(); }

private:
    std::vector<Ref*> objects_;
    std::vector<Ref*> draining_;
};

// Owning handle: retains on copy, releases on destruction.
template <class T>
class RefPtr {
public:
    RefPtr() = default;
    RefPtr(T* p) : p_(p) { if (p_) p_->retain(); }  // NOLINT: implicit on purpose
    RefPtr(const RefPtr& o) : p_(o.p_) { if (p_) p_->retain(); }
    RefPtr(RefPtr&& o) noexcept : p_(std::exchange(o.p_, nullptr)) {}
    ~RefPtr() { if (p_) p_->release(); }
    RefPtr& operator=(RefPtr o) noexcept { std::swap(p_, o.p_); return *this; }
    T* get() const { return p_; }
    T* operator->() const { return p_; }
    T& operator*() const { return *p_; }
    explicit operator bool() const { return p_ != nullptr; }
    bool operator==(const RefPtr& o) const { return p_ == o.p_; }
    bool operator==(const T* o) const { return p_ == o; }

private:
    T* p_ = nullptr;
};

// Helper for the `create()` pattern: constructs, runs setUp(obj), autoreleases; null if setUp fails.
template <class T, class F>
T* makeAutoreleasedWith(F&& setUp) {
    T* obj = new T();
    if (!setUp(*obj)) {
        delete obj;
        return nullptr;
    }
    obj->autorelease();
    return obj;
}

// The same with init(args...) as the set-up.
template <class T, class... A>
T* makeAutoreleased(A&&... args) {
    return makeAutoreleasedWith<T>([&](T& obj) { return obj.init(std::forward<A>(args)...); });
}

}  // namespace eng
