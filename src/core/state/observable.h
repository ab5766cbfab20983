#pragma once
#include <algorithm>
#include <cstddef>
#include <deque>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace kavelo {

// Unsubscribes when destroyed (or reset). Outliving the store is safe: it then does nothing.
class [[nodiscard]] Subscription {
public:
    Subscription() = default;
    explicit Subscription(std::function<void()> cancel) : cancel_(std::move(cancel)) {}
    Subscription(Subscription&& other) noexcept : cancel_(std::exchange(other.cancel_, nullptr)) {}
    Subscription& operator=(Subscription&& other) noexcept {
        if (this != &other) {
            reset();
            cancel_ = std::exchange(other.cancel_, nullptr);
        }
        return *this;
    }
    Subscription(const Subscription&) = delete;
    Subscription& operator=(const Subscription&) = delete;
    ~Subscription() { reset(); }

    void reset() {
        if (auto cancel = std::exchange(cancel_, nullptr)) cancel();
    }
    explicit operator bool() const { return static_cast<bool>(cancel_); }

private:
    std::function<void()> cancel_;
};

// Listeners of one source. A listener removed during a notification is not called any more, not
// even for the notification under way.
template <typename... Args>
class ListenerList {
public:
    using Fn = std::function<void(Args...)>;

    Subscription add(Fn fn) {
        auto entry = std::make_shared<Entry>(Entry{std::move(fn), true});
        entries_->push_back(entry);
        std::weak_ptr<std::vector<std::shared_ptr<Entry>>> list = entries_;
        std::weak_ptr<Entry> weakEntry = entry;
        return Subscription([list, weakEntry] {
            auto e = weakEntry.lock();
            if (!e) return;
            e->active = false;
            if (auto l = list.lock()) std::erase(*l, e);
        });
    }

    void call(Args... args) const {
        const auto current = *entries_;  // listeners may subscribe or unsubscribe while we walk
        for (const auto& e : current)
            if (e->active) e->fn(args...);
    }

    std::size_t size() const { return entries_->size(); }

private:
    struct Entry {
        Fn fn;
        bool active;
    };
    std::shared_ptr<std::vector<std::shared_ptr<Entry>>> entries_ =
        std::make_shared<std::vector<std::shared_ptr<Entry>>>();
};

// Delivers notifications one at a time, in the order the changes were made. A change made from
// inside a listener is applied at once but notified only after the notification under way, so every
// listener sees the changes in order. Inside a `Batch` nothing is notified until the batch ends; a
// holder replaced several times in a batch then notifies once, from its state before the batch to
// its state after it.
class ChangeQueue {
public:
    class Batch {
    public:
        explicit Batch(ChangeQueue& queue) : queue_(queue) { ++queue_.batchDepth_; }
        Batch(const Batch&) = delete;
        Batch& operator=(const Batch&) = delete;
        ~Batch() {
            if (--queue_.batchDepth_ == 0) {
                auto sealers = std::move(queue_.sealers_);
                queue_.sealers_.clear();
                for (auto& seal : sealers) seal();
                queue_.drain();
            }
        }

    private:
        ChangeQueue& queue_;
    };

    bool batching() const { return batchDepth_ > 0; }

    // Queues a notification and delivers the queue unless a delivery or a batch is under way.
    void post(std::function<void()> notify) {
        enqueue(std::move(notify));
        drain();
    }
    void enqueue(std::function<void()> notify) { pending_.push_back(std::move(notify)); }
    // Runs once when the outermost batch ends, before the queue is delivered.
    void onBatchEnd(std::function<void()> seal) { sealers_.push_back(std::move(seal)); }

    void drain() {
        if (draining_ || batchDepth_ > 0) return;
        draining_ = true;
        struct Reset {
            bool& flag;
            ~Reset() { flag = false; }
        } reset{draining_};
        while (!pending_.empty()) {
            auto next = std::move(pending_.front());
            pending_.pop_front();
            next();
        }
    }

private:
    std::deque<std::function<void()>> pending_;
    std::vector<std::function<void()>> sealers_;
    int batchDepth_ = 0;
    bool draining_ = false;
};

// A node of the observable store. Holders are replaced as a whole; derived values watch nodes and go
// stale when anything they watch is replaced, to be computed again on their next read.
class Node {
public:
    virtual ~Node() = default;
    Node() = default;
    Node(const Node&) = delete;
    Node& operator=(const Node&) = delete;

    void addDependent(Node* dependent) { dependents_.push_back(dependent); }

    // Tells the listeners of a derived value that it went stale; holders have nothing to say here.
    virtual void notifyStale() {}

protected:
    // Marks every dependent stale and collects the nodes that must tell their listeners, so that
    // they are told only once the whole graph is consistent again.
    void invalidateDependents(std::vector<Node*>& staled) {
        for (Node* d : dependents_) d->invalidate(staled);
    }
    virtual void invalidate(std::vector<Node*>& staled) { invalidateDependents(staled); }

private:
    std::vector<Node*> dependents_;
};

// Holds one immutable state. Listeners receive the previous and the next state.
template <typename T>
class Holder : public Node {
public:
    using Listener = std::function<void(const T& previous, const T& next)>;

    explicit Holder(T initial = T{}) : state_(std::make_shared<const T>(std::move(initial))) {}

    const T& state() const { return *state_; }
    // The current state as a snapshot that stays valid after later replacements.
    std::shared_ptr<const T> snapshot() const { return state_; }

    // Notifications go through this queue; holders of one store share one so that the changes of
    // all of them are delivered in order.
    void useQueue(ChangeQueue& queue) { queue_ = &queue; }

    // Called at once on every replacement, before any listener: for bookkeeping that must be part of
    // the same change (the project's dirty flag).
    void onReplace(std::function<void()> hook) { onReplace_ = std::move(hook); }

    // Every replacement counts as a change, even when the new state equals the old one.
    void replace(T next) {
        std::shared_ptr<const T> previous = std::move(state_);
        state_ = std::make_shared<const T>(std::move(next));
        std::vector<Node*> staled;
        invalidateDependents(staled);
        if (queue_->batching()) {
            if (onReplace_) onReplace_();
            if (!batchPrevious_) {
                batchPrevious_ = previous;
                queue_->onBatchEnd([this] {
                    auto before = std::exchange(batchPrevious_, nullptr);
                    auto staledInBatch = std::exchange(batchStaled_, {});
                    queue_->post(notification(std::move(before), state_, std::move(staledInBatch)));
                });
            }
            batchStaled_.insert(batchStaled_.end(), staled.begin(), staled.end());
            return;
        }
        // The hook's own changes are notified after this one.
        queue_->enqueue(notification(std::move(previous), state_, std::move(staled)));
        if (onReplace_) onReplace_();
        queue_->drain();
    }

    Subscription listen(Listener listener) { return listeners_.add(std::move(listener)); }
    std::size_t listenerCount() const { return listeners_.size(); }

private:
    std::function<void()> notification(std::shared_ptr<const T> previous, std::shared_ptr<const T> next,
                                       std::vector<Node*> staled) {
        return [this, previous = std::move(previous), next = std::move(next), staled = std::move(staled)] {
            listeners_.call(*previous, *next);
            std::vector<Node*> told;
            for (Node* n : staled) {
                if (std::find(told.begin(), told.end(), n) != told.end()) continue;
                told.push_back(n);
                n->notifyStale();
            }
        };
    }

    std::shared_ptr<const T> state_;
    ListenerList<const T&, const T&> listeners_;
    ChangeQueue ownQueue_;
    ChangeQueue* queue_ = &ownQueue_;
    std::function<void()> onReplace_;
    std::shared_ptr<const T> batchPrevious_;
    std::vector<Node*> batchStaled_;
};

// A value computed on first read and kept until something it watches is replaced. Readers get a
// snapshot that stays valid after the value goes stale; listeners hear when it does.
template <typename T>
class Derived : public Node {
public:
    using Compute = std::function<T()>;

    explicit Derived(Compute compute) : compute_(std::move(compute)) {}

    void watch(Node& node) { node.addDependent(this); }

    std::shared_ptr<const T> get() const {
        if (!value_) {
            if (share_) value_ = share_();
            if (!value_) value_ = std::make_shared<const T>(compute_());
            ++computations_;
        }
        return value_;
    }

    // A value made elsewhere (a large run built on a worker): when `share` gives one it is taken as
    // is, without a copy; when it gives none the value is computed.
    void shareFrom(std::function<std::shared_ptr<const T>()> share) { share_ = std::move(share); }

    bool stale() const { return !value_; }
    std::size_t computations() const { return computations_; }

    // Called after a change that made this value stale, once the change is complete.
    Subscription listen(std::function<void()> onStale) { return listeners_.add(std::move(onStale)); }
    void notifyStale() override { listeners_.call(); }

protected:
    void invalidate(std::vector<Node*>& staled) override {
        // Propagate even when already stale: a dependent may have been computed without reading us.
        value_.reset();
        staled.push_back(this);
        invalidateDependents(staled);
    }

private:
    Compute compute_;
    std::function<std::shared_ptr<const T>()> share_;
    mutable std::shared_ptr<const T> value_;
    mutable std::size_t computations_ = 0;
    ListenerList<> listeners_;
};

}  // namespace kavelo
