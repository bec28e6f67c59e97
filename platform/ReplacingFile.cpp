/*
 * Replaces a file by filling a temporary one in the same folder and renaming it over the target.
 * begin() follows links, notes the old file's owner and mode, and creates and locks the temporary
 * file; the caller writes through fd() and then calls commit(). Destruction without a commit
 * removes the temporary file. The lock lasts as long as the descriptor, which is how
 * removeStaleTempFiles() tells a leftover from a file still being written.
 */
#include "platform/ReplacingFile.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include "platform/TempFiles.h"

namespace platform {
namespace {

std::atomic<int> tempCounter{0};

std::string folderOf(const std::string& path) {
    std::string folder = std::filesystem::path(path).parent_path().string();
    return folder.empty() ? std::string(".") : folder;
}

// The path a name leads to: links followed; a missing last element is kept.
std::string resolved(const std::string& path) {
    std::error_code error;
    std::filesystem::path p = std::filesystem::weakly_canonical(path, error);
    return error ? path : p.string();
}

// The mask can only be read by replacing it, so it is set to 0 and put back at once; a mask of 022
// gives 0644.
mode_t usualMode() {
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return 0666 & ~mask;
}

bool syncFolder(const std::string& folder) {
    const int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir < 0) return false;
    // EINVAL means the file system cannot sync a folder, which counts as success.
    const bool ok = ::fsync(dir) == 0 || errno == EINVAL;
    ::close(dir);
    return ok;
}

}  // namespace

std::unique_ptr<ReplacingFile> ReplacingFile::begin(const std::string& target, std::string* problem) {
    std::unique_ptr<ReplacingFile> file(new ReplacingFile);
    file->target_ = resolved(target);
    struct stat st {};
    if (::stat(file->target_.c_str(), &st) == 0) {
        // A file without any write permission stays as it is, even for root.
        if (!S_ISREG(st.st_mode) || ::access(file->target_.c_str(), W_OK) != 0 || (st.st_mode & 0222) == 0)
            return nullptr;
        file->existed_ = true;
        file->uid_ = st.st_uid;
        file->gid_ = st.st_gid;
        file->mode_ = st.st_mode & 07777;
    }
    std::string blocked;
    // The running count is mapped onto 1 to 99: counts 0, 98 and 99 give 1, 99 and 1.
    TempFile temp = createTempFile(tempCounter.fetch_add(1) % 99 + 1, folderOf(file->target_), &blocked);
    if (!temp.file) {
        if (problem) *problem = blocked + ": " + std::strerror(errno ? errno : EEXIST);
        return nullptr;
    }
    // Held until the file is renamed or removed: a file of this pattern that
    // nobody holds was left by a writer that died.
    ::flock(temp.file->descriptor(), LOCK_EX | LOCK_NB);
    file->tempPath_ = std::move(temp.path);
    file->file_ = std::move(temp.file);
    return file;
}

ReplacingFile::~ReplacingFile() { abandon(); }

int ReplacingFile::fd() const { return file_ ? file_->descriptor() : -1; }

bool ReplacingFile::commit() {
    if (!file_) return false;
    const int fd = file_->descriptor();
    // Synced before the rename, or a crash could leave the target's name on incomplete data.
    bool ok = ::fsync(fd) == 0;
    if (ok && existed_) {
        // Root changing another user's book leaves it that user's; otherwise
        // at least the group is kept where we may.
        if (::fchown(fd, uid_, gid_) != 0) (void)::fchown(fd, static_cast<uid_t>(-1), gid_);
        // Comes after fchown, because a change of owner can clear the set-user-ID and set-group-ID
        // bits in mode_.
        ok = ::fchmod(fd, mode_) == 0;
    } else if (ok) {
        ok = ::fchmod(fd, usualMode()) == 0;
    }
    if (ok) ok = std::rename(tempPath_.c_str(), target_.c_str()) == 0;
    if (!ok) {
        abandon();
        return false;
    }
    // With file_ empty, the destructor's abandon() has nothing to unlink.
    file_.reset();
    tempPath_.clear();
    syncFolder(folderOf(target_));
    return true;
}

// Unlinks before closing, so the lock is held until the name is gone. A second call does nothing.
void ReplacingFile::abandon() {
    if (!file_) return;
    ::unlink(tempPath_.c_str());
    file_.reset();
    tempPath_.clear();
}

bool sameFile(const std::string& a, const std::string& b) {
    struct stat sa {}, sb {};
    if (::stat(a.c_str(), &sa) != 0 || ::stat(b.c_str(), &sb) != 0) return false;
    return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

void removeStaleTempFiles(const std::string& target) {
    const std::string folder = folderOf(resolved(target));
    DIR* dir = ::opendir(folder.c_str());
    if (!dir) return;
    while (const dirent* entry = ::readdir(dir)) {
        const std::string name = entry->d_name;
        // The shortest match has 6 + 1 + 4 = 11 characters; "$$$XLS.tmp" has 10 and is skipped.
        if (name.size() < 11 || name.compare(0, 6, "$$$XLS") != 0 || name.compare(name.size() - 4, 4, ".tmp") != 0)
            continue;
        const std::string path = folder + "/" + name;
        // O_NOFOLLOW refuses a link, and O_NONBLOCK keeps a FIFO of this name from stalling the
        // open.
        const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0) continue;
        struct stat st {}, now {};
        // The name is looked up again once the lock is held: if it was removed or given to another
        // file since the open, device or inode differ and it is left alone.
        if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == ::geteuid() &&
            ::flock(fd, LOCK_EX | LOCK_NB) == 0 && ::lstat(path.c_str(), &now) == 0 && now.st_dev == st.st_dev &&
            now.st_ino == st.st_ino)
            ::unlink(path.c_str());
        ::close(fd);
    }
    ::closedir(dir);
}

}  // namespace platform
