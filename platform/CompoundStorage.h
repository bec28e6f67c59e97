#pragma once
// Compound (OLE2 structured storage) files: the container of a workbook stream.
// Writers build the file beside its target and put it in place on commit, so
// an abandoned or failed write never leaves a half-written container.
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/ByteStream.h"

namespace platform {

using ClassId = std::array<uint8_t, 16>;

// "{00020820-0000-0000-C000-000000000046}" to the 16 bytes stored in the file.
ClassId classIdFromText(const std::string& text);

class CompoundWriter {
public:
    // A new compound file with the given root class and one stream, put at
    // path on commit. Returns null when the file cannot be made there
    // (missing or read-only folder, a read-only file at path); problem then
    // says why.
    static std::unique_ptr<CompoundWriter> create(const std::string& path, const ClassId& rootClass,
                                                  const std::string& streamName, std::string* problem = nullptr);
    // The compound file source with its top-level stream streamName replaced
    // by new content, put at path on commit (source and path may name the
    // same file); every other stream and storage is carried over unchanged.
    // Returns null when source is not a readable compound file or path cannot
    // be written.
    static std::unique_ptr<CompoundWriter> rewrite(const std::string& source, const std::string& path,
                                                   const std::string& streamName, std::string* problem = nullptr);

    virtual ~CompoundWriter() = default;
    // The content of the stream being written; starts empty. A new file's
    // stream is written front to back and cannot be read back.
    virtual ByteStream& stream() = 0;
    // Writes the compound file and puts it in place; false on any failure.
    virtual bool commit() = 0;
    // Drops everything; a file that existed before stays as it was.
    virtual void abandon() = 0;
};

class CompoundReader {
public:
    // Null when the file cannot be opened or is not a compound file.
    static std::unique_ptr<CompoundReader> open(const std::string& path);

    virtual ~CompoundReader() = default;
    // A top-level stream, looked up without regard to case; null when absent.
    virtual std::unique_ptr<ByteStream> openStream(const std::string& name) = 0;
    virtual ClassId rootClass() const = 0;
};

}  // namespace platform
