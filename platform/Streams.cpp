#include "platform/Streams.h"

#include "platform/Exceptions.h"
#include "platform/Memory.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <new>
#include <typeinfo>


namespace pelmora {

TByteBuffer& TByteBuffer::operator=(TByteBuffer&& other) noexcept
{
    if (this != &other) {
        Free();
        FData = std::exchange(other.FData, nullptr);
        FSize = std::exchange(other.FSize, 0);
        FCapacity = std::exchange(other.FCapacity, 0);
    }
    return *this;
}

TByteBuffer::~TByteBuffer() { Free(); }

void TByteBuffer::Free() noexcept
{
    std::free(FData);
}

void TByteBuffer::Reserve(size_t capacity)
{
    if (capacity <= FCapacity)
        return;
    // realloc may move the pages of a large block instead of its bytes, and fills nothing. No
    // huge-page hint: where the kernel compacts memory for it, a save ran four times slower.
    void* const block = std::realloc(FData, capacity);
    if (block == nullptr)
        throw std::bad_alloc();
    FData = static_cast<char*>(block);
    FCapacity = capacity;
}

void TByteBuffer::Grow(size_t count)
{
    if (count > SIZE_MAX - FSize)
        throw std::bad_alloc();
    Reserve(std::max({FSize + count, 2 * FCapacity, size_t(64)}));
}

void TByteBuffer::Resize(size_t size)
{
    if (size > FSize)
        std::memset(Room(size - FSize), 0, size - FSize);
    FSize = size;
}

void TByteBuffer::Append(const void* bytes, size_t count)
{
    if (count == 0)
        return;  // bytes may be null then
    std::memcpy(Room(count), bytes, count);
    FSize += count;
}

int64_t TStream::Size()
{
    const int64_t here = Position();
    const int64_t end = Seek(0, TSeekOrigin::soEnd);
    Seek(here, TSeekOrigin::soBeginning);
    return end;
}

void TStream::ReadBuffer(void* buffer, int64_t count)
{
    auto* out = static_cast<char*>(buffer);
    while (count > 0) {
        const int64_t got = Read(out, count);
        if (got <= 0)
            throw EReadError();
        out += got;
        count -= got;
    }
}

void TStream::WriteBuffer(const void* buffer, int64_t count)
{
    if (count > 0 && Write(buffer, count) != count)
        throw EWriteError();
}

namespace {
constexpr std::align_val_t kReadAheadAlignment{64};
} // namespace

void TFileStream::TAlignedFree::operator()(char* block) const noexcept
{
    ::operator delete[](block, kReadAheadAlignment);
}

int64_t TFileStream::Read(void* buffer, int64_t count)
{
    if (count <= 0)
        return 0;
    auto* out = static_cast<char*>(buffer);
    int64_t total = 0;
    for (;;) {
        const size_t waiting = FAheadEnd - FAheadPos;
        if (waiting > 0) {
            const size_t n = size_t(std::min<int64_t>(count - total, int64_t(waiting)));
            std::memcpy(out + total, FAhead.get() + FAheadPos, n);
            FAheadPos += n;
            total += int64_t(n);
        }
        if (total == count)
            return total;
        // The block is used up. A large rest goes straight to the caller's memory.
        const int64_t rest = count - total;
        const int64_t fileOffset = FAheadOffset + int64_t(FAheadEnd);
        FAheadOffset = fileOffset;
        FAheadPos = FAheadEnd = 0;
        if (rest >= int64_t(kReadAheadSize)) {
            const int64_t got = THandleStream::Read(out + total, rest);
            FAheadOffset += got;
            return total + got;
        }
        if (!FAhead) {
            void* block = ::operator new[](kReadAheadSize, kReadAheadAlignment);
            FAhead.reset(static_cast<char*>(block));
        }
        FAheadEnd = size_t(THandleStream::Read(FAhead.get(), int64_t(kReadAheadSize)));
        if (FAheadEnd == 0)
            return total;
    }
}

void TFileStream::DropReadAhead()
{
    if (FAheadEnd > FAheadPos)
        THandleStream::Seek(FAheadOffset + int64_t(FAheadPos), TSeekOrigin::soBeginning);
    FAheadOffset += int64_t(FAheadPos);
    FAheadPos = FAheadEnd = 0;
}

int64_t TFileStream::Write(const void* buffer, int64_t count)
{
    DropReadAhead();
    const int64_t put = THandleStream::Write(buffer, count);
    FAheadOffset += put;
    return put;
}

int64_t TFileStream::Seek(int64_t offset, TSeekOrigin origin)
{
    const int64_t here = FAheadOffset + int64_t(FAheadPos);
    if (origin != TSeekOrigin::soEnd && FAheadEnd > 0) {
        // A move within the block read ahead needs no system call.
        const int64_t target = origin == TSeekOrigin::soCurrent ? here + offset : offset;
        if (target >= FAheadOffset && target <= FAheadOffset + int64_t(FAheadEnd)) {
            FAheadPos = size_t(target - FAheadOffset);
            return target;
        }
    }
    DropReadAhead();
    const int64_t result = THandleStream::Seek(offset, origin);
    FAheadOffset = result;
    return result;
}

int64_t TMemoryStream::Read(void* buffer, int64_t count)
{
    const int64_t available = std::max<int64_t>(0, int64_t(FData.Size()) - FPosition);
    const int64_t n = std::min(count, available);
    if (n > 0) {
        std::memcpy(buffer, FData.Data() + FPosition, size_t(n));
        FPosition += n;
    }
    return std::max<int64_t>(n, 0);
}

int64_t TMemoryStream::Write(const void* buffer, int64_t count)
{
    if (count <= 0)
        return 0;
    const size_t end = size_t(FPosition + count);
    // Writing past the end fills the gap with zeros first.
    if (size_t(FPosition) > FData.Size())
        FData.Resize(size_t(FPosition));
    if (end > FData.Size())
        FData.Room(end - FData.Size());
    std::memcpy(FData.Data() + FPosition, buffer, size_t(count));
    FData.SetSize(std::max(FData.Size(), end));
    FPosition = int64_t(end);
    return count;
}

void TMemoryStream::WriteBuffer(TByteBuffer&& bytes, size_t head)
{
    // Only an empty plain memory stream: a derived one may write in its own way. Two writes
    // into an empty stream leave it as taking the block over does.
    if (typeid(*this) != typeid(TMemoryStream) || FData.Size() != 0 || FPosition != 0) {
        TStream::WriteBuffer(std::move(bytes), head);
        return;
    }
    FData = std::move(bytes);
    FPosition = int64_t(FData.Size());
}

int64_t TMemoryStream::Seek(int64_t offset, TSeekOrigin origin)
{
    const int64_t base = origin == TSeekOrigin::soBeginning ? 0
                       : origin == TSeekOrigin::soCurrent   ? FPosition
                                                            : int64_t(FData.Size());
    const int64_t target = base + offset;
    if (target < 0)
        throw EStreamError("Stream seek error");
    FPosition = target;
    return FPosition;
}

std::string ReadFileBytes(const std::string& fileName)
{
    TFileStream file(fileName);
    const int64_t size = file.Size();
    std::string bytes(size_t(size), '\0');
    bytes.resize(size_t(file.Read(bytes.data(), size)));
    return bytes;
}

bool WriteAll(int handle, const char* data, size_t size)
{
    while (size > 0) {
        const int64_t written = WriteSome(handle, data, size);
        if (written < 0)
            return false;
        if (written == 0) {
            errno = ENOSPC; // a write that makes no progress has run out of room
            return false;
        }
        data += written;
        size -= size_t(written);
    }
    return true;
}

} // namespace pelmora
