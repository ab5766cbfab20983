#pragma once
#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace kavelo {

// A node of the observable store. Holders are replaced as a whole; derived values watch nodes and go
// stale when anything they watch is replaced, to be computed again on their next read.
class Node {
public:
    virtual ~Node() = default;
    Node() = default;
    Node(const Node&) = delete;
    Node& operator=(const Node&) = delete;

    void addDependent(Node* dependent) { dependents_.push_back(dependent); }

protected:
    void invalidateDependents() {
        for (Node* d : dependents_) d->invalidate();
    }
    virtual void invalidate() { invalidateDependents(); }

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
    std::shared_ptr<const T> snapshot() const { return state_; }

    // Every replacement counts as a change, even when the new state equals the old one.
    void replace(T next) {
        std::shared_ptr<const T> previous = std::move(state_);
        state_ = std::make_shared<const T>(std::move(next));
        invalidateDependents();
        notify(*previous, *state_);
    }

    std::size_t listen(Listener listener) {
        listeners_.push_back({nextId_, std::move(listener)});
        return nextId_++;
    }
    void unlisten(std::size_t id) {
        std::erase_if(listeners_, [id](const auto& entry) { return entry.first == id; });
    }

private:
    void notify(const T& previous, const T& next) {
        // A listener may add or remove listeners; walk a copy.
        auto current = listeners_;
        for (auto& [id, fn] : current) fn(previous, next);
    }

    std::shared_ptr<const T> state_;
    std::vector<std::pair<std::size_t, Listener>> listeners_;
    std::size_t nextId_ = 1;
};

// A value computed on first read and kept until something it watches is replaced.
template <typename T>
class Derived : public Node {
public:
    using Compute = std::function<T()>;

    explicit Derived(Compute compute) : compute_(std::move(compute)) {}

    void watch(Node& node) { node.addDependent(this); }

    const T& get() const {
        if (!value_) {
            value_.emplace(compute_());
            ++computations_;
        }
        return *value_;
    }

    bool stale() const { return !value_.has_value(); }
    std::size_t computations() const { return computations_; }

protected:
    void invalidate() override {
        // Propagate even when already stale: a dependent may have been computed without reading us.
        value_.reset();
        invalidateDependents();
    }

private:
    Compute compute_;
    mutable std::optional<T> value_;
    mutable std::size_t computations_ = 0;
};

}  // namespace kavelo
