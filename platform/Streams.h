// Byte streams: the one way the engine reads and writes bytes (files, memory, descriptors).
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <utility>
#include <string>
#include <string_view>
#include <vector>

namespace pelmora {

enum class TSeekOrigin { soBeginning, soCurrent, soEnd };

// Bytes in a block of their own whose room past the size is never filled: a writer puts bytes
// straight into Room and then moves the size on, so nothing is written twice.
class TByteBuffer {
public:
    TByteBuffer() = default;
    explicit TByteBuffer(size_t capacity) { Reserve(capacity); }
    TByteBuffer(TByteBuffer&& other) noexcept
        : FData(std::exchange(other.FData, nullptr)), FSize(std::exchange(other.FSize, 0)),
          FCapacity(std::exchange(other.FCapacity, 0)) {}
    TByteBuffer& operator=(TByteBuffer&& other) noexcept;
    TByteBuffer(const TByteBuffer&) = delete;
    TByteBuffer& operator=(const TByteBuffer&) = delete;
    ~TByteBuffer();

    char* Data() { return FData; }
    const char* Data() const { return FData; }
    size_t Size() const { return FSize; }
    size_t Capacity() const { return FCapacity; }
    std::string_view View() const { return {FData, FSize}; }

    // At least count writable bytes after the size, their contents unspecified; the size stays.
    char* Room(size_t count)
    {
        if (FCapacity - FSize < count)
            Grow(count);
        return FData + FSize;
    }
    // Moves the size to size bytes, which must be within the capacity and written.
    void SetSize(size_t size) { FSize = size; }
    // Makes the capacity at least capacity bytes.
    void Reserve(size_t capacity);
    // Sets the size; the bytes added are zeros.
    void Resize(size_t size);
    void Append(const void* bytes, size_t count);
    void Clear() { FSize = 0; }

private:
    // Makes room for count more bytes, at least doubling the capacity.
    void Grow(size_t count);
    void Free() noexcept;

    char* FData = nullptr;  // from malloc, so that growing may move no bytes at all
    size_t FSize = 0;
    size_t FCapacity = 0;
};

// A readable and writable sequence of bytes with a position.
class TStream {
public:
    virtual ~TStream() = default;
    // Reads up to count bytes; returns how many were delivered (0 at the end).
    virtual int64_t Read(void* buffer, int64_t count) = 0;
    // Writes up to count bytes; returns how many were accepted.
    virtual int64_t Write(const void* buffer, int64_t count) = 0;
    // Moves the position; returns the new absolute position.
    virtual int64_t Seek(int64_t offset, TSeekOrigin origin) = 0;
    // Total length in bytes; by default found by seeking to the end and back.
    virtual int64_t Size();

    int64_t Position() { return Seek(0, TSeekOrigin::soCurrent); }
    void SetPosition(int64_t position) { Seek(position, TSeekOrigin::soBeginning); }
    // Reads exactly count bytes or raises EReadError.
    void ReadBuffer(void* buffer, int64_t count);
    // Writes exactly count bytes or raises EWriteError.
    void WriteBuffer(const void* buffer, int64_t count);
    void WriteBuffer(const std::string& bytes)
    {
        WriteBuffer(bytes.data(), int64_t(bytes.size()));
    }
    // The same for bytes the caller no longer needs: a stream may take them over uncopied.
    virtual void WriteBuffer(std::string&& bytes)
    {
        WriteBuffer(bytes.data(), int64_t(bytes.size()));
    }
    // The same in two writes: the first head bytes, then the rest.
    virtual void WriteBuffer(std::string&& bytes, size_t head)
    {
        WriteBuffer(bytes.data(), int64_t(head));
        WriteBuffer(bytes.data() + head, int64_t(bytes.size() - head));
    }
    // The same for a buffer the caller no longer needs: a stream may take its block over.
    virtual void WriteBuffer(TByteBuffer&& bytes, size_t head)
    {
        WriteBuffer(bytes.Data(), int64_t(head));
        WriteBuffer(bytes.Data() + head, int64_t(bytes.Size() - head));
    }
};

// A stream over a file descriptor (on Windows, a C runtime descriptor over a Win32 handle; the
// bytes go through the handle unchanged, whatever the descriptor's text mode).
class THandleStream : public TStream {
public:
    // With ownsHandle the descriptor is closed by the destructor.
    explicit THandleStream(int handle, bool ownsHandle = false);
    ~THandleStream() override;
    THandleStream(const THandleStream&) = delete;
    THandleStream& operator=(const THandleStream&) = delete;

    int64_t Read(void* buffer, int64_t count) override;
    int64_t Write(const void* buffer, int64_t count) override;
    int64_t Seek(int64_t offset, TSeekOrigin origin) override;
    int Handle() const { return FHandle; }

protected:
    THandleStream() = default;
    int FHandle = -1;
    bool FOwnsHandle = false;
};

// An existing file opened for reading, shared with other readers: while it is open a shared
// lock (LockShared) keeps out a writer that asks for the exclusive one (a save, see
// TReplacingFile::LockTarget), and a file a writer holds cannot be opened. Raises "Cannot open
// file %s". The name is UTF-8 on Windows too.
// Small reads are served from a block read ahead, so a reader that asks for a few KiB at a time
// costs one system call per block; Position, Seek and Size stay exact for the stream's user
// (the descriptor itself may stand ahead of Position while bytes wait in the block).
class TFileStream : public THandleStream {
public:
    static constexpr size_t kReadAheadSize = 128 * 1024;

    explicit TFileStream(const std::string& fileName);
    const std::string& FileName() const { return FFileName; }

    int64_t Read(void* buffer, int64_t count) override;
    int64_t Write(const void* buffer, int64_t count) override;
    int64_t Seek(int64_t offset, TSeekOrigin origin) override;
    int64_t Size() override;

private:
    struct TAlignedFree {
        void operator()(char* block) const noexcept;
    };
    // Puts the descriptor at the user's position and forgets the block.
    void DropReadAhead();

    std::string FFileName;
    std::unique_ptr<char[], TAlignedFree> FAhead;  // made at the first small read
    int64_t FAheadOffset = 0;  // the file offset of the block's first byte
    size_t FAheadPos = 0;      // the next byte the user reads
    size_t FAheadEnd = 0;      // just after the last byte read into the block
};

// A stream over a growable block of memory.
class TMemoryStream : public TStream {
public:
    TMemoryStream() = default;
    explicit TMemoryStream(std::string_view bytes) { FData.Append(bytes.data(), bytes.size()); }

    int64_t Read(void* buffer, int64_t count) override;
    int64_t Write(const void* buffer, int64_t count) override;
    int64_t Seek(int64_t offset, TSeekOrigin origin) override;
    int64_t Size() override { return int64_t(FData.Size()); }
    using TStream::WriteBuffer;
    // An empty plain memory stream adopts the buffer's block instead of copying its bytes.
    void WriteBuffer(TByteBuffer&& bytes, size_t head) override;

    std::string_view Bytes() const { return FData.View(); }
    void Clear() { FData.Clear(); FPosition = 0; }

private:
    TByteBuffer FData;
    int64_t FPosition = 0;
};

// Takes the exclusive lock a writer holds on a file, on an open descriptor of it, without
// waiting; false when another holder has it, exclusive or shared. Advisory: it keeps out openers
// that ask for either lock and no other reader or writer. Released when the descriptor is closed.
bool LockExclusively(int handle);
// Takes the shared lock a TFileStream holds on its file in the same way; false when a holder of
// the exclusive one has it. Any number of descriptors may hold it at once.
bool LockShared(int handle);

// Writes all size bytes to the descriptor; false with errno set where it cannot (ENOSPC for a
// write that makes no progress).
bool WriteAll(int handle, const char* data, size_t size);
// One write of at most size bytes to the descriptor, as each system makes it: how many it
// took, or -1 with errno set.
int64_t WriteSome(int handle, const char* data, size_t size);

// Reads a whole file into memory; raises "Cannot open file %s".
std::string ReadFileBytes(const std::string& fileName);

} // namespace pelmora
