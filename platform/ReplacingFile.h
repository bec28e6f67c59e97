#pragma once
// A file written under a temporary name beside its target and put in place
// by one rename once it is complete and on disk: until then the target stays
// exactly as it was, whatever happens to the writing process.
#include <sys/types.h>

#include <memory>
#include <string>

#include "platform/ByteStream.h"

namespace platform {

class ReplacingFile {
public:
    // Prepares to write target (a link is followed: the file it names is the
    // one replaced). Fails when an existing target is not a regular file or
    // is not writable (by us, or at all), or when no temporary file can be
    // made beside it; problem then names the temporary file that could not
    // be made and why.
    static std::unique_ptr<ReplacingFile> begin(const std::string& target, std::string* problem = nullptr);
    ~ReplacingFile();
    ReplacingFile(const ReplacingFile&) = delete;
    ReplacingFile& operator=(const ReplacingFile&) = delete;

    // The new file, open for reading and writing.
    int fd() const;
    const std::string& tempPath() const { return tempPath_; }
    const std::string& target() const { return target_; }
    // Flushes the new file to disk, gives it the old file's owner, group and
    // permissions (a new file gets the usual ones), renames it over the target
    // and flushes the folder. False when any step failed; the target is then
    // unchanged and the new file removed.
    bool commit();
    // Removes the new file; the target stays as it was.
    void abandon();

private:
    ReplacingFile() = default;
    std::unique_ptr<FileStream> file_;
    std::string target_;
    std::string tempPath_;
    bool existed_ = false;
    uid_t uid_ = 0;
    gid_t gid_ = 0;
    mode_t mode_ = 0;
};

// The file a path names after following links, for comparing two names:
// true when both name the same existing file (same device and inode).
bool sameFile(const std::string& a, const std::string& b);

// Removes our own temporary files beside target that a killed writer left:
// "$$$XLS*.tmp" regular files of ours that no live writer holds.
void removeStaleTempFiles(const std::string& target);

}  // namespace platform
