#include "platform/CompoundStorage.h"

#include <algorithm>
#include <cstdio>
#include <strings.h>
#include <unistd.h>

#include "platform/GsfLibrary.h"
#include "platform/ReplacingFile.h"

namespace platform {
namespace {

// The writers below run only after a successful gsfLibrary(): gsf() is then loaded.
const GsfLibrary& gsf() { return *gsfLibrary(); }

// GObject's checked casts call into the library; its objects are cast plainly
// instead (the infile's children are infiles, every output of an outfile is
// an output).
template <typename To, typename From>
To* as(From* object) {
    return reinterpret_cast<To*>(object);
}

struct GObjectUnref {
    void operator()(gpointer p) const {
        if (p) gsf().g_object_unref(p);
    }
};
template <typename T>
using GPtr = std::unique_ptr<T, GObjectUnref>;

// A storage: an element of an infile that has children of its own (a stream
// answers -1).
bool isStorage(GsfInput* element) {
    return gsf().g_type_check_instance_is_a(reinterpret_cast<GTypeInstance*>(element), gsf().gsf_infile_get_type()) &&
           gsf().gsf_infile_num_children(as<GsfInfile>(element)) >= 0;
}

GsfInfile* openInfile(const std::string& path) {
    GError* err = nullptr;
    GsfInput* input = gsf().gsf_input_stdio_new(path.c_str(), &err);
    if (!input) {
        if (err) gsf().g_error_free(err);
        return nullptr;
    }
    GsfInfile* infile = gsf().gsf_infile_msole_new(input, &err);
    gsf().g_object_unref(input);
    if (!infile) {
        if (err) gsf().g_error_free(err);
        return nullptr;
    }
    return infile;
}

// Copies one element of a source compound file, storages recursively with
// their class identifiers.
bool copyElement(GsfInput* source, GsfOutfile* parent, const char* name) {
    const bool storage = isStorage(source);
    GPtr<GsfOutput> out(gsf().gsf_outfile_new_child(parent, name, storage));
    if (!out) return false;
    bool ok = true;
    if (storage) {
        GsfInfile* dir = as<GsfInfile>(source);
        guint8 id[16];
        if (gsf().gsf_infile_msole_get_class_id(as<GsfInfileMSOle>(dir), id))
            gsf().gsf_outfile_msole_set_class_id(as<GsfOutfileMSOle>(out.get()), id);
        int n = gsf().gsf_infile_num_children(dir);
        for (int i = 0; ok && i < n; ++i) {
            GPtr<GsfInput> child(gsf().gsf_infile_child_by_index(dir, i));
            ok = child && copyElement(child.get(), as<GsfOutfile>(out.get()), gsf().gsf_infile_name_by_index(dir, i));
        }
    } else {
        ok = gsf().gsf_input_seek(source, 0, G_SEEK_SET) == FALSE && gsf().gsf_input_copy(source, out.get());
    }
    return gsf().gsf_output_close(out.get()) && ok;
}

bool writeStream(GsfOutfile* parent, const char* name, const MemoryStream& content) {
    GPtr<GsfOutput> out(gsf().gsf_outfile_new_child(parent, name, FALSE));
    if (!out) return false;
    const auto& bytes = content.bytes();
    bool ok = bytes.empty() || gsf().gsf_output_write(out.get(), bytes.size(), bytes.data());
    return gsf().gsf_output_close(out.get()) && ok;
}

class GsfWriter final : public CompoundWriter {
public:
    GsfWriter(std::unique_ptr<ReplacingFile> target, GsfOutput* sink, std::string streamName, ClassId rootClass,
              GsfInfile* source)
        : target_(std::move(target)), sink_(sink), streamName_(std::move(streamName)), rootClass_(rootClass),
          source_(source) {}
    ~GsfWriter() override { abandon(); }
    // Keeps the new stream in memory: the other elements are copied around it on commit.

    ByteStream& stream() override { return content_; }

    bool commit() override {
        if (!sink_) return false;
        GPtr<GsfOutfile> root(gsf().gsf_outfile_msole_new(sink_.get()));
        bool ok = root && gsf().gsf_outfile_msole_set_class_id(as<GsfOutfileMSOle>(root.get()), rootClass_.data());
        bool written = false;
        if (ok && source_) {
            int n = gsf().gsf_infile_num_children(source_.get());
            for (int i = 0; ok && i < n; ++i) {
                const char* name = gsf().gsf_infile_name_by_index(source_.get(), i);
                if (name && strcasecmp(name, streamName_.c_str()) == 0) {
                    ok = writeStream(root.get(), name, content_);
                    written = true;
                    continue;
                }
                GPtr<GsfInput> child(gsf().gsf_infile_child_by_index(source_.get(), i));
                ok = child && copyElement(child.get(), root.get(), name);
            }
        }
        if (ok && !written) ok = writeStream(root.get(), streamName_.c_str(), content_);
        // Closing the root closes the sink too.
        if (root) ok = gsf().gsf_output_close(as<GsfOutput>(root.get())) && ok;
        if (!gsf().gsf_output_is_closed(sink_.get())) ok = gsf().gsf_output_close(sink_.get()) && ok;
        sink_.reset();
        source_.reset();
        ok = ok && target_->commit();
        target_->abandon();
        return ok;
    }

    void abandon() override {
        if (!sink_) return;
        gsf().gsf_output_close(sink_.get());
        sink_.reset();
        source_.reset();
        target_->abandon();
    }

private:
    std::unique_ptr<ReplacingFile> target_;
    GPtr<GsfOutput> sink_;
    std::string streamName_;
    ClassId rootClass_;
    GPtr<GsfInfile> source_;
    MemoryStream content_;
};

// A stream written straight into a new compound file. It goes front to back
// (the writer never reads back what it wrote), so nothing but a write buffer
// is held in memory; the buffer turns page-sized writes into large ones.
class GsfOutputStream final : public ByteStream {
public:
    explicit GsfOutputStream(GsfOutput* out) : out_(out) { buffer_.reserve(kBufferSize); }
    size_t readAt(uint64_t, void*, size_t) override { return 0; }
    size_t writeAt(uint64_t offset, const void* data, size_t count) override {
        if (offset != bufferStart_ + buffer_.size() || buffer_.size() + count > kBufferSize) {
            if (!flush()) return 0;
            bufferStart_ = offset;
        }
        auto p = static_cast<const uint8_t*>(data);
        buffer_.insert(buffer_.end(), p, p + count);
        size_ = std::max<uint64_t>(size_, offset + count);
        return count;
    }
    uint64_t size() const override { return size_; }
    bool flush() {
        if (buffer_.empty()) return ok_;
        if (ok_ && static_cast<uint64_t>(gsf().gsf_output_tell(out_)) != bufferStart_)
            ok_ = gsf().gsf_output_seek(out_, static_cast<gsf_off_t>(bufferStart_), G_SEEK_SET);
        if (ok_) ok_ = gsf().gsf_output_write(out_, buffer_.size(), buffer_.data());
        buffer_.clear();
        return ok_;
    }

private:
    static constexpr size_t kBufferSize = 256 << 10;
    GsfOutput* out_;
    std::vector<uint8_t> buffer_;
    uint64_t bufferStart_ = 0;
    uint64_t size_ = 0;
    bool ok_ = true;
};

// With a source, the stream replaces the source's first element and the
// other elements are copied after it, in their order, on commit.
class GsfNewFileWriter final : public CompoundWriter {
public:
    GsfNewFileWriter(std::unique_ptr<ReplacingFile> target, GsfOutput* sink, const std::string& streamName,
                     const ClassId& rootClass, GsfInfile* source = nullptr)
        : target_(std::move(target)), sink_(sink), root_(gsf().gsf_outfile_msole_new(sink)), source_(source) {
        if (!root_ || !gsf().gsf_outfile_msole_set_class_id(as<GsfOutfileMSOle>(root_.get()), rootClass.data())) return;
        child_.reset(gsf().gsf_outfile_new_child(root_.get(), streamName.c_str(), FALSE));
        if (child_) stream_ = std::make_unique<GsfOutputStream>(child_.get());
    }
    ~GsfNewFileWriter() override { abandon(); }

    bool ready() const { return stream_ != nullptr; }
    ByteStream& stream() override { return *stream_; }
    bool commit() override { return finish(true); }
    void abandon() override { finish(false); }

private:
    bool finish(bool keep) {
        if (!sink_) return false;
        bool ok = !stream_ || !keep || stream_->flush();
        ok = (!child_ || gsf().gsf_output_close(child_.get())) && ok;
        if (keep && source_) {
            const int n = gsf().gsf_infile_num_children(source_.get());
            for (int i = 1; ok && i < n; ++i) {
                GPtr<GsfInput> element(gsf().gsf_infile_child_by_index(source_.get(), i));
                ok = element && copyElement(element.get(), root_.get(), gsf().gsf_infile_name_by_index(source_.get(), i));
            }
        }
        source_.reset();
        // Closing the root writes the directory and closes the sink too.
        if (root_) ok = gsf().gsf_output_close(as<GsfOutput>(root_.get())) && ok;
        if (!gsf().gsf_output_is_closed(sink_.get())) ok = gsf().gsf_output_close(sink_.get()) && ok;
        stream_.reset();
        child_.reset();
        root_.reset();
        sink_.reset();
        ok = keep && ok && target_->commit();
        target_->abandon();
        return ok;
    }

    std::unique_ptr<ReplacingFile> target_;
    GPtr<GsfOutput> sink_;
    GPtr<GsfOutfile> root_;
    GPtr<GsfOutput> child_;
    std::unique_ptr<GsfOutputStream> stream_;
    GPtr<GsfInfile> source_;
};

// The new file beside the target, as a libgsf output. The descriptor stays
// with target, which puts the file in place on commit.
GsfOutput* openSink(const ReplacingFile& target) {
    const int fd = ::dup(target.fd());
    if (fd < 0) return nullptr;
    FILE* file = ::fdopen(fd, "w+b");
    if (!file) {
        ::close(fd);
        return nullptr;
    }
    GsfOutput* sink = gsf().gsf_output_stdio_new_FILE(target.tempPath().c_str(), file, FALSE);
    if (!sink) std::fclose(file);
    return sink;
}

}  // namespace

ClassId classIdFromText(const std::string& text) {
    // Layout on disk: Data1 (LE32), Data2 (LE16), Data3 (LE16), Data4 (8 bytes as written).
    ClassId id{};
    unsigned int d1 = 0, d2 = 0, d3 = 0, b[8] = {};
    std::sscanf(text.c_str(), "{%8x-%4x-%4x-%2x%2x-%2x%2x%2x%2x%2x%2x}", &d1, &d2, &d3, &b[0], &b[1], &b[2],
                &b[3], &b[4], &b[5], &b[6], &b[7]);
    for (int i = 0; i < 4; ++i) id[i] = static_cast<uint8_t>(d1 >> (8 * i));
    for (int i = 0; i < 2; ++i) id[4 + i] = static_cast<uint8_t>(d2 >> (8 * i));
    for (int i = 0; i < 2; ++i) id[6 + i] = static_cast<uint8_t>(d3 >> (8 * i));
    for (int i = 0; i < 8; ++i) id[8 + i] = static_cast<uint8_t>(b[i]);
    return id;
}

std::unique_ptr<CompoundWriter> CompoundWriter::create(const std::string& path, const ClassId& rootClass,
                                                       const std::string& streamName, std::string* problem) {
    if (!gsfLibrary(problem)) return nullptr;
    auto target = ReplacingFile::begin(path, problem);
    if (!target) return nullptr;
    GsfOutput* sink = openSink(*target);
    if (!sink) return nullptr;
    auto writer = std::make_unique<GsfNewFileWriter>(std::move(target), sink, streamName, rootClass);
    if (!writer->ready()) return nullptr;
    return writer;
}

std::unique_ptr<CompoundWriter> CompoundWriter::rewrite(const std::string& source, const std::string& path,
                                                        const std::string& streamName, std::string* problem) {
    if (!gsfLibrary(problem)) return nullptr;
    GsfInfile* infile = openInfile(source);
    if (!infile) return nullptr;
    ClassId rootClass{};
    gsf().gsf_infile_msole_get_class_id(as<GsfInfileMSOle>(infile), rootClass.data());
    auto target = ReplacingFile::begin(path, problem);
    GsfOutput* sink = target ? openSink(*target) : nullptr;
    if (!sink) {
        gsf().g_object_unref(infile);
        return nullptr;
    }
    // A stream that comes first in the source (as a workbook stream mostly
    // does) goes straight into the new file instead of through memory.
    const char* first = gsf().gsf_infile_num_children(infile) > 0 ? gsf().gsf_infile_name_by_index(infile, 0) : nullptr;
    if (first && strcasecmp(first, streamName.c_str()) == 0) {
        GPtr<GsfInput> element(gsf().gsf_infile_child_by_index(infile, 0));
        const bool isStream = element && !isStorage(element.get());
        if (isStream) {
            auto writer =
                std::make_unique<GsfNewFileWriter>(std::move(target), sink, first, rootClass, infile);
            if (!writer->ready()) return nullptr;
            return writer;
        }
    }
    return std::make_unique<GsfWriter>(std::move(target), sink, streamName, rootClass, infile);
}

}  // namespace platform
