#include "engine/data/DataFiles.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <optional>

#include "engine/core/Log.h"
#include "engine/data/PersistentStore.h"

#ifdef __EMSCRIPTEN__
#include <emscripten.h>
#include <nettle/sha2.h>
#else
#include <openssl/evp.h>
#endif

namespace engine {

namespace {
namespace fs = std::filesystem;

struct DirectoryState {
    std::optional<std::string> directory;
    bool created = false;
};

DirectoryState& State() {
    static DirectoryState state;
    return state;
}

std::string DefaultDirectory() {
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg)
        return (fs::path(xdg) / "robotruck").string();
    if (const char* home = std::getenv("HOME"); home && *home)
        return (fs::path(home) / ".local" / "share" / "robotruck").string();
    return (fs::path(".local") / "share" / "robotruck").string();
}

std::string ErrnoText(const std::string& what, const std::string& path) {
    return what + " " + path + ": " + std::strerror(errno);
}

#ifdef __EMSCRIPTEN__
// In the browser the data folder is a copy in memory of what IndexedDB holds; the page writes
// the folder's changes back in one transaction, so a tab closed meanwhile leaves the old files
// or the new ones, never a mix.
int PersistFolder(int) {
    EM_ASM({
        if (Module.persistData) Module.persistData();
    });
    return 0;
}
const FileCalls kSystemCalls{::write, ::fsync, ::rename, PersistFolder};
#else
const FileCalls kSystemCalls{::write, ::fsync, ::rename, ::fsync};
#endif
const FileCalls* gCalls = &kSystemCalls;

// The temporaries WriteFileAtomic makes: "<target>.tmp-" and mkstemp's six characters.
bool IsTemporaryName(const std::string& name) {
    const std::size_t at = name.rfind(".tmp-");
    return at != std::string::npos && at > 0 && name.size() == at + 5 + 6;
}

// Why something that is there is not a file to read or replace.
std::string NotRegularText(mode_t mode) {
    if (S_ISDIR(mode)) return std::strerror(EISDIR);
    if (S_ISLNK(mode)) return "a link, not a regular file";
    return "not a regular file";
}

// Writes every byte, retrying short writes and interruptions.
bool WriteAll(int fd, std::string_view content) {
    const char* p = content.data();
    std::size_t left = content.size();
    while (left > 0) {
        const ssize_t n = gCalls->write(fd, p, left);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        p += n;
        left -= static_cast<std::size_t>(n);
    }
    return true;
}
}  // namespace

const std::string& DataFiles::Directory() {
    DirectoryState& s = State();
    if (!s.directory) s.directory = DefaultDirectory();
    if (!s.created) {
        std::error_code ec;
        fs::create_directories(*s.directory, ec);
        if (ec)
            Log::Error("cannot create the data directory " + *s.directory + ": " + ec.message());
        s.created = true;
        // Nothing reads them; a run that was killed mid-write would otherwise leave them to
        // pile up, one per kill, here and in the folders inside (the navigation caches).
        RemoveStaleTemporaries(*s.directory);
        std::error_code listError;
        for (const fs::directory_entry& entry : fs::directory_iterator(*s.directory, listError)) {
            std::error_code typeError;
            if (entry.is_directory(typeError) && !entry.is_symlink(typeError))
                RemoveStaleTemporaries(entry.path().string());
        }
    }
    return *s.directory;
}

void DataFiles::SetDirectory(std::string directory) {
    DirectoryState& s = State();
    if (directory.empty())
        s.directory.reset();
    else
        s.directory = std::move(directory);
    s.created = false;
    PersistentStore::Reload();
}

std::string DataFiles::PathOf(std::string_view fileName) {
    return (fs::path(Directory()) / fs::path(fileName)).string();
}

bool FileExists(const std::string& path) {
    std::error_code ec;
    return fs::is_regular_file(path, ec);
}

bool PathExists(const std::string& path) {
    std::error_code ec;
    const fs::file_status status = fs::symlink_status(path, ec);
    if (status.type() == fs::file_type::not_found) return false;
    // A status that cannot be read (a folder on the way that cannot be searched, an I/O
    // error) may still hide a file.
    return true;
}

Result<std::string> ReadTextFile(const std::string& path, std::size_t maxBytes) {
    using R = Result<std::string>;
    // Plain reads, so that every failure (a folder in the file's place, an I/O error) is an
    // error and never an empty text. Without O_NONBLOCK a pipe would hold the open until a
    // writer came; what it is is then told by the descriptor itself, so nothing can be swapped
    // in between the check and the read.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return R::Failure(ErrnoText("cannot open", path));
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        const std::string message = "cannot read " + path + ": " + NotRegularText(info.st_mode);
        ::close(fd);
        return R::Failure(message);
    }
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags >= 0) ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    const auto tooLarge = [&] {
        const bool mebibytes = maxBytes >= (1u << 20) && maxBytes % (1u << 20) == 0;
        return R::Failure("cannot read " + path + ": larger than " +
                          (mebibytes ? std::to_string(maxBytes >> 20) + " MiB"
                                     : std::to_string(maxBytes) + " bytes"));
    };
    if (static_cast<std::uintmax_t>(info.st_size) > maxBytes) {
        ::close(fd);
        return tooLarge();
    }
    std::string text;
    text.reserve(static_cast<std::size_t>(info.st_size));
    char buffer[16384];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n == 0) break;
        if (n < 0) {
            if (errno == EINTR) continue;
            const std::string message = ErrnoText("cannot read", path);
            ::close(fd);
            return R::Failure(message);
        }
        // The file may grow while it is read.
        if (text.size() + static_cast<std::size_t>(n) > maxBytes) {
            ::close(fd);
            return tooLarge();
        }
        text.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(fd);
    return text;
}

Status CheckReplaceable(const std::string& path) {
    // The rename would put a file in the place of a device, a pipe or a link; only a file is
    // ever replaced.
    struct stat info {};
    if (::lstat(path.c_str(), &info) == 0)
        return S_ISREG(info.st_mode) ? Status()
                                     : Status::Failure("cannot replace " + path + ": " +
                                                       NotRegularText(info.st_mode));
    const std::string dir = fs::path(path).parent_path().string();
    if (::stat(dir.empty() ? "." : dir.c_str(), &info) != 0)
        return Status::Failure(ErrnoText("cannot write " + path + ": folder", dir));
    if (!S_ISDIR(info.st_mode))
        return Status::Failure("cannot write " + path + ": " + dir + " is not a folder");
    return {};
}

Status WriteFileAtomic(const std::string& path, std::string_view content) {
    if (Status replaceable = CheckReplaceable(path); !replaceable) return replaceable;
    // A unique temporary beside the target, so the rename stays on one file system and two
    // writers never share a temporary.
    std::string temp = path + ".tmp-XXXXXX";
    const int fd = ::mkstemp(temp.data());
    if (fd < 0) return Status::Failure(ErrnoText("cannot create a temporary file for", path));
    const bool written = WriteAll(fd, content);
    const bool synced = written && gCalls->fsync(fd) == 0;
    const std::string failure =
        written ? ErrnoText("cannot flush", temp) : ErrnoText("cannot write", temp);
    if (::close(fd) != 0 || !synced) {
        ::unlink(temp.c_str());
        return Status::Failure(synced ? ErrnoText("cannot close", temp) : failure);
    }
    if (gCalls->rename(temp.c_str(), path.c_str()) != 0) {
        const std::string message = ErrnoText("cannot replace", path);
        ::unlink(temp.c_str());
        return Status::Failure(message);
    }
    // The rename itself reaches the disk with the directory's entry.
    const std::string dir = fs::path(path).parent_path().string();
    const int dirFd = ::open(dir.empty() ? "." : dir.c_str(), O_RDONLY | O_DIRECTORY);
    if (dirFd >= 0) {
        // The new content is in place either way; only its survival of a power cut is in
        // doubt, so this is said but not reported as a failed write.
        if (gCalls->syncDirectory(dirFd) != 0)
            Log::Warning(ErrnoText("cannot flush the folder of", path) +
                         " (the file is written but may not survive a power cut)");
        ::close(dirFd);
    }
    return {};
}

int RemoveStaleTemporaries(const std::string& directory) {
    int removed = 0;
    std::error_code ec;
    for (const fs::directory_entry& entry : fs::directory_iterator(directory, ec)) {
        std::error_code typeError;
        if (!entry.is_regular_file(typeError) || !IsTemporaryName(entry.path().filename()))
            continue;
        std::error_code removeError;
        if (fs::remove(entry.path(), removeError)) ++removed;
    }
    return removed;
}

const FileCalls& CurrentFileCalls() {
    return *gCalls;
}

FileCallsOverride::FileCallsOverride(const FileCalls& calls) : mPrevious(gCalls), mCalls(calls) {
    gCalls = &mCalls;
}

FileCallsOverride::~FileCallsOverride() {
    gCalls = mPrevious;
}

Status DeleteFile(const std::string& path) {
    std::error_code ec;
    fs::remove(path, ec);
    if (ec) return Status::Failure("cannot delete " + path + ": " + ec.message());
    return {};
}

Status RenameFile(const std::string& from, const std::string& to) {
    if (gCalls->rename(from.c_str(), to.c_str()) != 0) {
        const int error = errno;
        return Status::Failure("cannot rename " + from + " to " + to + ": " + std::strerror(error));
    }
    return {};
}

std::string Sha256Hex(std::string_view bytes) {
#ifdef __EMSCRIPTEN__
    sha256_ctx ctx;
    unsigned char digest[SHA256_DIGEST_SIZE];
    const unsigned int length = SHA256_DIGEST_SIZE;
    sha256_init(&ctx);
    sha256_update(&ctx, bytes.size(), reinterpret_cast<const std::uint8_t*>(bytes.data()));
    sha256_digest(&ctx, length, digest);
#else
    std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> ctx(EVP_MD_CTX_new(), &EVP_MD_CTX_free);
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    const bool ok = ctx && EVP_DigestInit_ex(ctx.get(), EVP_sha256(), nullptr) == 1 &&
                    EVP_DigestUpdate(ctx.get(), bytes.data(), bytes.size()) == 1 &&
                    EVP_DigestFinal_ex(ctx.get(), digest, &length) == 1;
    if (!ok) {
        Log::Error("SHA-256 digest failed");
        return {};
    }
#endif
    static const char kHex[] = "0123456789abcdef";
    std::string hex;
    hex.reserve(length * 2);
    for (unsigned int i = 0; i < length; ++i) {
        hex += kHex[digest[i] >> 4];
        hex += kHex[digest[i] & 0xF];
    }
    return hex;
}

}  // namespace engine
