#pragma once

#include <atomic>
#include <cstdint>

namespace tavro {

// What happens when the last counted reference to an object goes.
enum class RefPolicy {
    // The object frees itself: it lives exactly as long as someone holds a reference.
    DeleteAtZero,
    // Someone else owns the object (the application, the host); the count only counts and never
    // drops below zero, so a stray extra Release cannot wrap it round.
    OwnerKeeps,
};

// The counter behind an object's AddRef and Release:
//     uint32_t AddRef() override { return m_refs.addRef(); }
//     uint32_t Release() override { return m_refs.release(this); }
// An object with DeleteAtZero whose destructor is not public names the counter a friend.
template <RefPolicy Policy>
class RefCount {
public:
    RefCount() = default;
    RefCount(const RefCount &) = delete;
    RefCount &operator=(const RefCount &) = delete;

    uint32_t addRef() { return ++m_count; }

    // Returns the references left. With DeleteAtZero the owner is deleted when none are left;
    // the counter is part of it, so nothing here touches the counter after that.
    template <class Owner>
    uint32_t release(Owner *owner)
    {
        if constexpr (Policy == RefPolicy::DeleteAtZero) {
            const uint32_t left = --m_count;
            if (left == 0)
                delete owner;
            return left;
        } else {
            (void)owner;
            uint32_t current = m_count.load();
            while (current > 0 && !m_count.compare_exchange_weak(current, current - 1)) {
            }
            return current > 0 ? current - 1 : 0;
        }
    }

    uint32_t count() const { return m_count.load(); }

private:
    std::atomic<uint32_t> m_count{0};
};

} // namespace tavro
