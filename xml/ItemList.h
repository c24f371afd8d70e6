// The ordered child list of an item: one pointer, the count kept by the item. A single child is
// held in place of the array, so a leaf and a one-child chain need no block at all; longer lists
// live in the document's store. A growing list has a power-of-two capacity known from the count;
// a list made exact (as a loaded element's is when it closes) has a block of just its count,
// which the item's flag says, and goes back to doubling when it grows again.
#pragma once

#include "xml/ItemStore.h"

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <stdexcept>

namespace pelmora {

template <class T> class TChildList {
public:
    TChildList() = default;
    TChildList(const TChildList&) = delete;
    TChildList& operator=(const TChildList&) = delete;

    T** begin(uint32_t size) { return size <= 1 ? &FOne : FMany; }
    T* const* begin(uint32_t size) const { return size <= 1 ? &FOne : FMany; }

    void push_back(T* item, uint32_t& size, TItemStore& store, bool& exact)
    {
        if (size == 0) {
            FOne = item;
        } else if (size == 1) {
            T** many = Allocate(2, store);
            many[0] = FOne;
            many[1] = item;
            FMany = many;
            exact = false;
        } else {
            if (size == UINT32_MAX)
                throw std::length_error("too many children");
            if (exact) {
                // The store's rounding may leave room; else back to a power-of-two capacity.
                if (!SameBlock(size + 1, size)) {
                    Resize(size, std::bit_ceil(size_t(size) + 1), size, store);
                    exact = false;
                }
            } else if ((size & (size - 1)) == 0) {
                // Full when the count (two or more) is a power of two.
                Resize(size, size_t(size) * 2, size, store);
            }
            FMany[size] = item;
        }
        ++size;
    }
    void erase(size_t index, uint32_t& size, TItemStore& store, bool exact)
    {
        if (size == 1) {
            FOne = nullptr;
            size = 0;
            return;
        }
        std::memmove(FMany + index, FMany + index + 1, (size - index - 1) * sizeof(T*));
        const size_t capacity = Capacity(size, exact);
        --size;
        if (size == 1) {
            T** many = FMany;
            FOne = many[0];
            store.Release(many, capacity * sizeof(T*));
        } else if (exact ? !SameBlock(size, capacity) : Capacity(size, false) != capacity) {
            Resize(size, Capacity(size, exact), capacity, store);
        }
    }
    // Cuts a growing list's block to its count; exact says so from then on.
    void make_exact(uint32_t size, TItemStore& store, bool& exact)
    {
        if (size <= 1 || exact)
            return;
        const size_t capacity = Capacity(size, false);
        if (!SameBlock(size, capacity))
            FMany = static_cast<T**>(
                store.Shrink(FMany, capacity * sizeof(T*), size * sizeof(T*)));
        exact = true;
    }
    // Gives the array back to the store.
    void release(uint32_t& size, TItemStore& store, bool exact) noexcept
    {
        if (size > 1)
            store.Release(FMany, Capacity(size, exact) * sizeof(T*));
        forget(size);
    }
    // Forgets the items without giving anything back (the store goes as a whole).
    void forget(uint32_t& size) noexcept
    {
        FOne = nullptr;
        size = 0;
    }

private:
    // True when blocks asked for a and b elements have the same room in the store.
    static bool SameBlock(size_t a, size_t b)
    {
        return TItemStore::Capacity(a * sizeof(T*)) == TItemStore::Capacity(b * sizeof(T*));
    }
    // The element count the block was asked for: the store rounds an exact list's up itself.
    static size_t Capacity(size_t count, bool exact)
    {
        return exact ? count : std::bit_ceil(count);
    }
    static T** Allocate(size_t capacity, TItemStore& store)
    {
        return static_cast<T**>(store.Allocate(capacity * sizeof(T*)));
    }
    void Resize(size_t size, size_t capacity, size_t oldCapacity, TItemStore& store)
    {
        T** many = Allocate(capacity, store);
        std::memcpy(many, FMany, std::min(size, capacity) * sizeof(T*));
        store.Release(FMany, oldCapacity * sizeof(T*));
        FMany = many;
    }

    union {
        T* FOne = nullptr;
        T** FMany;
    };
};

} // namespace pelmora
