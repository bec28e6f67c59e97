#pragma once
// Names and exclusive creation of temporary files.
#include <cstdint>
#include <memory>
#include <string>

#include "platform/ByteStream.h"

namespace platform {

// Milliseconds from an arbitrary start, never going back.
uint32_t tickMilliseconds();
// $TMPDIR, else /tmp.
std::string tempDirectory();
// "$$$XLS<tick>.tmp" for counter 0, else "$$$XLS<tick><counter:02>.tmp"; the
// tick differs from the one of the previous name made in this process.
std::string nextTempName(int counter);

struct TempFile {
    std::string path;
    std::unique_ptr<FileStream> file;
};
// Creates a new file in folder (the temporary directory when empty) under a
// fresh temporary name; an existing file or link is never opened or followed
// but passed over for a further name of the pattern (another counter, a
// later tick). On failure blocked gets the name that could not be made.
TempFile createTempFile(int counter, const std::string& folder = {}, std::string* blocked = nullptr);
// Creates "<prefix><tick>.tmp" in the temporary directory, exclusively as above.
TempFile createScratchFile(const std::string& prefix, std::string* blocked = nullptr);

// Creates "View<tick>.xls" in the temporary directory for a workbook that
// arrives over a stream or a download: exclusively as above, up to 100 names.
TempFile createDownloadFile(std::string* blocked = nullptr);

}  // namespace platform
