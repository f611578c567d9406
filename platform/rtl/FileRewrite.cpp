#include "platform/rtl/FileRewrite.h"

#include "platform/rtl/CodePage.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/Files.h"
#include "platform/rtl/PathBytes.h"
#include "platform/rtl/Strings.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <utility>

namespace {

std::string RewritePathOf(const String& name) { return PathTextToBytes(name); }

// The file a rewrite replaces: a symbolic link is followed, so that the link stays a link and
// its target gets the new contents.
String RewriteTarget(const String& FileName) {
    struct stat link {};
    if (::lstat(RewritePathOf(FileName).c_str(), &link) != 0 || !S_ISLNK(link.st_mode)) return FileName;
    char* resolved = ::realpath(RewritePathOf(FileName).c_str(), nullptr);
    if (!resolved) return FileName;
    const String target = PathBytesToText(resolved);
    std::free(resolved);
    return target;
}

// The temporary file takes the replaced file's permission bits and, where the user may give
// them, its owner and group, before any byte is written: a private file stays private.
void TakeTargetMode(int TemporaryFd, const struct stat& Target) {
    if (::fchmod(TemporaryFd, Target.st_mode & 07777) != 0) RaiseLastOSError(errno);
    if (::fchown(TemporaryFd, Target.st_uid, Target.st_gid) != 0) {
        // Only the owner's own groups may be given; a file of another user keeps ours.
        [[maybe_unused]] const int ignored = ::fchown(TemporaryFd, static_cast<uid_t>(-1), Target.st_gid);
    }
    // Giving the file away may clear the set-id bits: put back what is allowed.
    [[maybe_unused]] const int ignored = ::fchmod(TemporaryFd, Target.st_mode & 07777);
}

void WriteAllAt(int Fd, const char* Data, std::size_t Size, off_t Offset) {
    for (std::size_t done = 0; done < Size;) {
        const ssize_t put = ::pwrite(Fd, Data + done, Size - done, Offset + static_cast<off_t>(done));
        if (put < 0 && errno == EINTR) continue;
        if (put <= 0) RaiseLastOSError(put < 0 ? errno : EIO);
        done += static_cast<std::size_t>(put);
    }
}

std::string ReadAll(int Fd) {
    std::string bytes;
    char buffer[65536];
    for (off_t at = 0;;) {
        const ssize_t got = ::pread(Fd, buffer, sizeof buffer, at);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) RaiseLastOSError(errno);
        if (got == 0) return bytes;
        bytes.append(buffer, static_cast<std::size_t>(got));
        at += got;
    }
}

// The finished contents written over an existing file, which keeps what it is: its other hard
// links see them, and a folder the user may not write needs no new entry. The room is reserved
// first, and a write that fails puts the old bytes back: the file holds its old contents or the
// whole new ones, never a cut.
void WriteOverInPlace(const String& Temporary, const String& Target) {
    const int from = ::open(RewritePathOf(Temporary).c_str(), O_RDONLY | O_CLOEXEC);
    if (from < 0) RaiseLastOSError(errno);
    TScopeGuard closeFrom([from] { ::close(from); });
    const int to = ::open(RewritePathOf(Target).c_str(), O_RDWR | O_CLOEXEC);
    if (to < 0) RaiseLastOSError(errno);
    TScopeGuard closeTo([to] { ::close(to); });
    const std::string contents = ReadAll(from);
    const std::string old = ReadAll(to);
    if (contents.size() > old.size() &&
        ::fallocate(to, FALLOC_FL_KEEP_SIZE, 0, static_cast<off_t>(contents.size())) != 0 && errno != EOPNOTSUPP &&
        errno != ENOSYS)
        RaiseLastOSError(errno);
    try {
        WriteAllAt(to, contents.data(), contents.size(), 0);
        if (::ftruncate(to, static_cast<off_t>(contents.size())) != 0) RaiseLastOSError(errno);
        if (::fsync(to) != 0) RaiseLastOSError(errno);
    } catch (...) {
        try {
            WriteAllAt(to, old.data(), old.size(), 0);
        } catch (...) {
        }
        [[maybe_unused]] const int ignored = ::ftruncate(to, static_cast<off_t>(old.size()));
        throw;
    }
}

void SystemRandomBytes(unsigned char* Bytes, std::size_t Count) {
    for (std::size_t got = 0; got < Count;) {
        const ssize_t n = ::getrandom(Bytes + got, Count - got, 0);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) RaiseLastOSError(errno);
        got += static_cast<std::size_t>(n);
    }
}

TRewriteRandomSource& RandomSource() {
    static TRewriteRandomSource source = SystemRandomBytes;
    return source;
}

// A name no other user can foresee: someone who may create names in the folder cannot have one
// waiting for us.
std::string UnforeseeableSuffix() {
    unsigned char bytes[8];
    RandomSource()(bytes, sizeof bytes);
    static const char digits[] = "0123456789abcdef";
    std::string suffix;
    for (unsigned char b : bytes) {
        suffix += digits[b >> 4];
        suffix += digits[b & 15];
    }
    return suffix;
}

// Creates a new private file named by the prefix and an unforeseeable suffix: only a name that
// did not exist is taken (a link or file found under it is never opened), and a clash is tried
// again under another name. -1 with errno set when no file can be made.
int CreateExclusive(const std::string& Prefix, mode_t Mode, String& Name) {
    for (int attempt = 0; attempt < 100; ++attempt) {
        Name = PathBytesToText(Prefix + UnforeseeableSuffix());
        const int fd =
            ::open(RewritePathOf(Name).c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, Mode);
        if (fd >= 0 || errno != EEXIST) return fd;
    }
    errno = EEXIST;
    return -1;
}

// A private file for the new contents in the temporary folder, for a target whose own folder
// takes no new file; -1 when none can be made.
int OpenTemporaryElsewhere(String& Name) {
    return CreateExclusive(RewritePathOf(GetTempPath() + u"qv-rewrite-"), 0600, Name);
}

// The temporary file beside the target: the target's name with a suffix, its start cut where a
// name of the longest length a folder allows would not take the suffix. It starts private; a new
// file ends with the mode any new file gets (the user's mask), a replaced one with its own.
int OpenTemporaryBeside(const String& Target, bool Replaces, String& Name) {
    const std::string bytes = RewritePathOf(Target);
    const std::size_t slash = bytes.rfind('/');
    const std::size_t leafStart = slash == std::string::npos ? 0 : slash + 1;
    const std::size_t suffixLength = std::string(".part").size() + 2 * 8;
    const std::size_t nameMax = 255;
    const std::size_t leafKept = std::min(bytes.size() - leafStart, nameMax - suffixLength);
    return CreateExclusive(bytes.substr(0, leafStart + leafKept) + ".part", Replaces ? 0600 : 0666, Name);
}

// A file is replaced only where it could be opened for writing: one the user made read-only
// (or an immutable one, or one on a read-only disk) is refused with the system's reason, as
// creating it anew would be. The check opens nothing but regular files and writes nothing.
void RequireWritable(const String& Target) {
    const int fd = ::open(RewritePathOf(Target).c_str(), O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) RaiseLastOSError(errno);
    ::close(fd);
}

}  // namespace

TRewriteRandomSource SetRewriteRandomSource(TRewriteRandomSource Source) {
    TRewriteRandomSource previous = std::move(RandomSource());
    RandomSource() = Source ? std::move(Source) : TRewriteRandomSource(SystemRandomBytes);
    return previous;
}

TFileRewrite::TFileRewrite(const String& FileName)
    : target_(RewriteTarget(FileName)) {
    struct stat existing {};
    const bool exists = ::stat(RewritePathOf(target_).c_str(), &existing) == 0;
    // A name a folder (or anything else that is no file) holds is refused before a byte is
    // written, as creating a file under it would be, not when the new contents are done.
    if (exists && !S_ISREG(existing.st_mode)) RaiseLastOSError(S_ISDIR(existing.st_mode) ? EISDIR : EEXIST);
    replaces_ = exists;
    if (replaces_) RequireWritable(target_);
    int fd = OpenTemporaryBeside(target_, replaces_, temporary_);
    if (fd < 0) {
        // A folder the user cannot write may hold a file the user can: the new contents then
        // wait in the temporary folder and are written over the file in place.
        const int error = errno;
        if (!replaces_) RaiseLastOSError(error);
        fd = OpenTemporaryElsewhere(temporary_);
        if (fd < 0) RaiseLastOSError(error);
        inPlace_ = true;
    }
    stream_ = std::make_unique<THandleStream>(fd);
    TScopeGuard giveUp([this] {
        ::close(stream_->Handle());
        stream_.reset();
        DeleteFile(temporary_);
    });
    linked_ = replaces_ && existing.st_nlink > 1;
    if (replaces_ && !inPlace_) TakeTargetMode(fd, existing);
    giveUp.Dismiss();
}

TFileRewrite::~TFileRewrite() {
    if (stream_) ::close(stream_->Handle());
    if (!committed_) DeleteFile(temporary_);
}

void TFileRewrite::Commit() {
    const int fd = stream_->Handle();
    stream_.reset();
    if (::close(fd) != 0) RaiseLastOSError(errno);
    if (linked_ || inPlace_) {
        WriteOverInPlace(temporary_, target_);
        return;
    }
    // Replaces an earlier file in one step: a reader sees the old file or the new one.
    if (std::rename(RewritePathOf(temporary_).c_str(), RewritePathOf(target_).c_str()) != 0) RaiseLastOSError(errno);
    committed_ = true;
}
