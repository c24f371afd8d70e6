#include "feed/TransferCore.h"

#include "feed/LocalSource.h"

#include "platform/Exceptions.h"
#include "platform/Streams.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <utility>

namespace pelmora {

namespace {

constexpr size_t kSourcePieceBytes = 64 * 1024;

} // namespace

bool IsDiskFull(int error)
{
#ifdef EDQUOT
    if (error == EDQUOT)
        return true;
#endif
    return error == ENOSPC;
}

TTransferFailure WriteFailure(int error)
{
    return IsDiskFull(error) ? TTransferFailure::DiskFull : TTransferFailure::CannotWrite;
}

void TTransferCore::Fail(TTransferFailure kind, std::string why)
{
    Release();
    State = TTransferState::Failed;
    Failure = kind;
    Error = std::move(why);
}

void TTransferCore::OpenBody(std::optional<mode_t> newFileMode)
{
    try {
        Body.emplace(FileName, newFileMode);
    } catch (const EFCreateError& error) {
        const int code = errno;
        throw TStartFailure(WriteFailure(code),
                            std::string(error.what()) + ": " + std::strerror(code));
    }
    // A starting copy removes a leftover temporary file only when it can lock it.
    if (!LockExclusively(Body->Handle()))
        throw TStartFailure(TTransferFailure::CannotWrite,
                            "cannot lock " + Body->TemporaryPath() + ": "
                                + std::strerror(errno));
}

void TTransferCore::OpenSource(const std::string& path)
{
    const TLocalSource source = OpenLocalSource(path, Limits.MaxBodyBytes);
    if (source.Handle < 0)
        throw TStartFailure(source.Failure, source.Why);
    Source = source.Handle;
    Progress.Total = source.Size;
}

void TTransferCore::StartRunning()
{
    Started = TTransferClock::now();
    Rate.emplace(Started, std::chrono::seconds(Limits.AverageWindowSeconds));
    State = TTransferState::Running;
}

int TTransferCore::WaitMs(int timeoutMs) const
{
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        Started + std::chrono::seconds(Limits.TotalSeconds) - TTransferClock::now());
    return int(std::clamp<int64_t>(left.count(), 0, std::max(timeoutMs, 0)));
}

bool TTransferCore::FailIfTimeIsUp(TTransferClock::time_point now)
{
    if (now - Started < std::chrono::seconds(Limits.TotalSeconds))
        return false;
    Fail(TTransferFailure::TimedOut,
         "still running after " + std::to_string(Limits.TotalSeconds) + " s");
    return true;
}

bool TTransferCore::FailIfTooSlow(TTransferClock::time_point now)
{
    const int64_t minBytes =
        int64_t(Limits.MinAverageBytesPerSecond) * Limits.AverageWindowSeconds;
    if (!Rate->TooSlow(now, Progress.Received, minBytes))
        return false;
    Fail(TTransferFailure::TooSlow,
         "fewer than " + std::to_string(Limits.MinAverageBytesPerSecond)
             + " bytes a second over " + std::to_string(Limits.AverageWindowSeconds) + " s");
    return true;
}

bool TTransferCore::AppendBody(const char* data, size_t size) noexcept
{
    // Counted here, after decoding: neither a missing length nor a compressed body slips by.
    if (int64_t(size) > Limits.MaxBodyBytes - Written) {
        BodyTooLarge = true;
        return false;
    }
    if (!WriteAll(Body->Handle(), data, size)) {
        WriteErrno = errno;
        return false;
    }
    Written += int64_t(size);
    return true;
}

bool TTransferCore::FailForBody()
{
    if (BodyTooLarge) {
        Fail(TTransferFailure::TooLarge,
             "the body exceeds " + std::to_string(Limits.MaxBodyBytes) + " bytes");
        return true;
    }
    if (WriteErrno != 0) {
        const int error = WriteErrno;
        Fail(WriteFailure(error), std::string("cannot write the body: ") + std::strerror(error));
        return true;
    }
    return false;
}

void TTransferCore::StepSource()
{
    char buffer[kSourcePieceBytes];
    // A piece a step, so that a large file still lets the caller's window paint.
    for (int piece = 0; piece < 16; ++piece) {
        int64_t got = 0;
        try {
            got = THandleStream(Source).Read(buffer, int64_t(sizeof buffer));
        } catch (const EStreamError& error) {
            Fail(TTransferFailure::FileNotFound,
                 std::string("cannot read the file: ") + error.what());
            return;
        }
        if (got == 0) {
            FinalUrl = Url; // a local file is its own address, without headers
            CommitBody();
            return;
        }
        Progress.Received += got;
        // A file that grows while it is read is held to the cap all the same.
        if (!AppendBody(buffer, size_t(got))) {
            FailForBody();
            return;
        }
    }
    FailIfTimeIsUp(TTransferClock::now());
}

void TTransferCore::CommitBody()
{
    if (!FlushBody())
        return;
    try {
        Body->Commit();
    } catch (const EStreamError& error) {
        const int code = errno;
        Fail(WriteFailure(code), std::string(error.what()) + ": " + std::strerror(code));
        return;
    }
    Release();
    State = TTransferState::Done;
}

void TTransferCore::ReleaseBody()
{
    CloseLocalSource(std::exchange(Source, -1));
    Body.reset(); // removes the temporary file unless committed
}

} // namespace pelmora
