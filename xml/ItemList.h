// The ordered child list of an item: a pointer and two 32-bit counts instead of a vector's three
// pointers, since every element of a document carries one.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <new>
#include <stdexcept>

namespace pelmora {

template <class T> class TPointerList {
public:
    TPointerList() = default;
    ~TPointerList() { ::operator delete(FData); }
    TPointerList(const TPointerList&) = delete;
    TPointerList& operator=(const TPointerList&) = delete;

    size_t size() const { return FSize; }
    bool empty() const { return FSize == 0; }
    size_t capacity() const { return FCapacity; }
    T* operator[](size_t index) const { return FData[index]; }
    T** begin() { return FData; }
    T** end() { return FData + FSize; }
    T* const* begin() const { return FData; }
    T* const* end() const { return FData + FSize; }

    void push_back(T* item)
    {
        if (FSize == FCapacity)
            Grow(FCapacity == 0 ? 8 : size_t(FCapacity) + FCapacity / 2);
        FData[FSize++] = item;
    }
    void erase(size_t index)
    {
        std::memmove(FData + index, FData + index + 1, (FSize - index - 1) * sizeof(T*));
        --FSize;
    }
    // Gives back the room beyond the items of a long list that has stopped growing.
    void shrink_to_fit()
    {
        if (FCapacity >= 64 && FCapacity - FSize >= FCapacity / 4)
            Grow(FSize);
    }
    // Forgets the items and gives the storage back.
    void release()
    {
        ::operator delete(FData);
        FData = nullptr;
        FSize = FCapacity = 0;
    }

private:
    void Grow(size_t capacity)
    {
        if (capacity > UINT32_MAX)
            throw std::length_error("too many children");
        T** data = capacity == 0 ? nullptr
                                 : static_cast<T**>(::operator new(capacity * sizeof(T*)));
        if (FSize > 0)
            std::memcpy(data, FData, FSize * sizeof(T*));
        ::operator delete(FData);
        FData = data;
        FCapacity = uint32_t(capacity);
    }

    T** FData = nullptr;
    uint32_t FSize = 0;
    uint32_t FCapacity = 0;
};

} // namespace pelmora
