#include "platform/CompoundStorage.h"

#include <gsf/gsf-infile-msole.h>
#include <gsf/gsf-infile.h>
#include <gsf/gsf-input-stdio.h>
#include <gsf/gsf-outfile-msole.h>
#include <gsf/gsf-outfile.h>
#include <gsf/gsf-output-stdio.h>
#include <gsf/gsf-utils.h>

#include <algorithm>
#include <cstdio>
#include <strings.h>
#include <unistd.h>

#include "platform/Diagnostics.h"
#include "platform/ReplacingFile.h"

namespace platform {
namespace {

// The library must stay silent: libgsf reports damaged files through GLib's
// log, under several domains of its own and GLib's; those reports go to the
// diagnostics sink instead of the terminal.
void quietInit() {
    static const bool done = [] {
        gsf_init();
        const auto levels = static_cast<GLogLevelFlags>(G_LOG_LEVEL_WARNING | G_LOG_LEVEL_CRITICAL |
                                                        G_LOG_LEVEL_MESSAGE | G_LOG_LEVEL_INFO |
                                                        G_LOG_LEVEL_DEBUG | G_LOG_FLAG_FATAL | G_LOG_FLAG_RECURSION);
        for (const char* domain : {"libgsf", "libgsf:msole", "libgsf:zip", "libgsf:utils", "GLib", "GLib-GObject",
                                   "GLib-GIO"})
            g_log_set_handler(
                domain, levels,
                [](const gchar* from, GLogLevelFlags, const gchar* message, gpointer) {
                    diagnose(std::string(from ? from : "GLib") + ": " + (message ? message : ""));
                },
                nullptr);
        return true;
    }();
    (void)done;
}

struct GObjectUnref {
    void operator()(gpointer p) const {
        if (p) g_object_unref(p);
    }
};
template <typename T>
using GPtr = std::unique_ptr<T, GObjectUnref>;

// A stream of an opened compound file, read through libgsf.
class GsfStream final : public ByteStream {
public:
    GsfStream(GsfInput* input, GsfInfile* owner) : input_(input), owner_(GSF_INFILE(g_object_ref(owner))) {}
    size_t readAt(uint64_t offset, void* buffer, size_t count) override {
        uint64_t total = size();
        if (offset >= total) return 0;
        if (count > total - offset) count = static_cast<size_t>(total - offset);
        if (readPiece(offset, buffer, count)) return count;
        // A damaged sector chain fails a large read as a whole: the bytes
        // before the damage are read sector by sector.
        auto out = static_cast<guint8*>(buffer);
        size_t done = 0;
        while (done < count) {
            const size_t n = std::min<size_t>(count - done, kSector - (offset + done) % kSector);
            if (!readPiece(offset + done, out + done, n)) break;
            done += n;
        }
        return done;
    }
    size_t writeAt(uint64_t, const void*, size_t) override { return 0; }
    uint64_t size() const override { return static_cast<uint64_t>(gsf_input_size(input_.get())); }

private:
    static constexpr size_t kSector = 512;
    bool readPiece(uint64_t offset, void* buffer, size_t count) {
        return !gsf_input_seek(input_.get(), static_cast<gsf_off_t>(offset), G_SEEK_SET) &&
               gsf_input_read(input_.get(), count, static_cast<guint8*>(buffer));
    }

    GPtr<GsfInput> input_;
    GPtr<GsfInfile> owner_;
};

class GsfReader final : public CompoundReader {
public:
    explicit GsfReader(GsfInfile* root) : root_(root) {}
    std::unique_ptr<ByteStream> openStream(const std::string& name) override {
        int n = gsf_infile_num_children(root_.get());
        for (int i = 0; i < n; ++i) {
            const char* childName = gsf_infile_name_by_index(root_.get(), i);
            if (!childName || strcasecmp(childName, name.c_str()) != 0) continue;
            GsfInput* child = gsf_infile_child_by_index(root_.get(), i);
            if (!child) return nullptr;
            if (GSF_IS_INFILE(child) && gsf_infile_num_children(GSF_INFILE(child)) >= 0) {
                g_object_unref(child);  // a storage, not a stream
                return nullptr;
            }
            return std::make_unique<GsfStream>(child, root_.get());
        }
        return nullptr;
    }
    ClassId rootClass() const override {
        ClassId id{};
        gsf_infile_msole_get_class_id(GSF_INFILE_MSOLE(root_.get()), id.data());
        return id;
    }

private:
    GPtr<GsfInfile> root_;
};

GsfInfile* openInfile(const std::string& path) {
    quietInit();
    GError* err = nullptr;
    GsfInput* input = gsf_input_stdio_new(path.c_str(), &err);
    if (!input) {
        if (err) g_error_free(err);
        return nullptr;
    }
    GsfInfile* infile = gsf_infile_msole_new(input, &err);
    g_object_unref(input);
    if (!infile) {
        if (err) g_error_free(err);
        return nullptr;
    }
    return infile;
}

// Copies one element of a source compound file, storages recursively with
// their class identifiers.
bool copyElement(GsfInput* source, GsfOutfile* parent, const char* name) {
    bool isStorage = GSF_IS_INFILE(source) && gsf_infile_num_children(GSF_INFILE(source)) >= 0;
    GPtr<GsfOutput> out(gsf_outfile_new_child(parent, name, isStorage));
    if (!out) return false;
    bool ok = true;
    if (isStorage) {
        GsfInfile* dir = GSF_INFILE(source);
        guint8 id[16];
        if (gsf_infile_msole_get_class_id(GSF_INFILE_MSOLE(dir), id))
            gsf_outfile_msole_set_class_id(GSF_OUTFILE_MSOLE(out.get()), id);
        int n = gsf_infile_num_children(dir);
        for (int i = 0; ok && i < n; ++i) {
            GPtr<GsfInput> child(gsf_infile_child_by_index(dir, i));
            ok = child && copyElement(child.get(), GSF_OUTFILE(out.get()), gsf_infile_name_by_index(dir, i));
        }
    } else {
        ok = gsf_input_seek(source, 0, G_SEEK_SET) == FALSE && gsf_input_copy(source, out.get());
    }
    return gsf_output_close(out.get()) && ok;
}

bool writeStream(GsfOutfile* parent, const char* name, const MemoryStream& content) {
    GPtr<GsfOutput> out(gsf_outfile_new_child(parent, name, FALSE));
    if (!out) return false;
    const auto& bytes = content.bytes();
    bool ok = bytes.empty() || gsf_output_write(out.get(), bytes.size(), bytes.data());
    return gsf_output_close(out.get()) && ok;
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
        GPtr<GsfOutfile> root(gsf_outfile_msole_new(sink_.get()));
        bool ok = root && gsf_outfile_msole_set_class_id(GSF_OUTFILE_MSOLE(root.get()), rootClass_.data());
        bool written = false;
        if (ok && source_) {
            int n = gsf_infile_num_children(source_.get());
            for (int i = 0; ok && i < n; ++i) {
                const char* name = gsf_infile_name_by_index(source_.get(), i);
                if (name && strcasecmp(name, streamName_.c_str()) == 0) {
                    ok = writeStream(root.get(), name, content_);
                    written = true;
                    continue;
                }
                GPtr<GsfInput> child(gsf_infile_child_by_index(source_.get(), i));
                ok = child && copyElement(child.get(), root.get(), name);
            }
        }
        if (ok && !written) ok = writeStream(root.get(), streamName_.c_str(), content_);
        // Closing the root closes the sink too.
        if (root) ok = gsf_output_close(GSF_OUTPUT(root.get())) && ok;
        if (!gsf_output_is_closed(sink_.get())) ok = gsf_output_close(sink_.get()) && ok;
        sink_.reset();
        source_.reset();
        ok = ok && target_->commit();
        target_->abandon();
        return ok;
    }

    void abandon() override {
        if (!sink_) return;
        gsf_output_close(sink_.get());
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
        if (ok_ && static_cast<uint64_t>(gsf_output_tell(out_)) != bufferStart_)
            ok_ = gsf_output_seek(out_, static_cast<gsf_off_t>(bufferStart_), G_SEEK_SET);
        if (ok_) ok_ = gsf_output_write(out_, buffer_.size(), buffer_.data());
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
        : target_(std::move(target)), sink_(sink), root_(gsf_outfile_msole_new(sink)), source_(source) {
        if (!root_ || !gsf_outfile_msole_set_class_id(GSF_OUTFILE_MSOLE(root_.get()), rootClass.data())) return;
        child_.reset(gsf_outfile_new_child(root_.get(), streamName.c_str(), FALSE));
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
        ok = (!child_ || gsf_output_close(child_.get())) && ok;
        if (keep && source_) {
            const int n = gsf_infile_num_children(source_.get());
            for (int i = 1; ok && i < n; ++i) {
                GPtr<GsfInput> element(gsf_infile_child_by_index(source_.get(), i));
                ok = element && copyElement(element.get(), root_.get(), gsf_infile_name_by_index(source_.get(), i));
            }
        }
        source_.reset();
        // Closing the root writes the directory and closes the sink too.
        if (root_) ok = gsf_output_close(GSF_OUTPUT(root_.get())) && ok;
        if (!gsf_output_is_closed(sink_.get())) ok = gsf_output_close(sink_.get()) && ok;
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
    quietInit();
    const int fd = ::dup(target.fd());
    if (fd < 0) return nullptr;
    FILE* file = ::fdopen(fd, "w+b");
    if (!file) {
        ::close(fd);
        return nullptr;
    }
    GsfOutput* sink = gsf_output_stdio_new_FILE(target.tempPath().c_str(), file, FALSE);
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
    GsfInfile* infile = openInfile(source);
    if (!infile) return nullptr;
    ClassId rootClass{};
    gsf_infile_msole_get_class_id(GSF_INFILE_MSOLE(infile), rootClass.data());
    auto target = ReplacingFile::begin(path, problem);
    GsfOutput* sink = target ? openSink(*target) : nullptr;
    if (!sink) {
        g_object_unref(infile);
        return nullptr;
    }
    // A stream that comes first in the source (as a workbook stream mostly
    // does) goes straight into the new file instead of through memory.
    const char* first = gsf_infile_num_children(infile) > 0 ? gsf_infile_name_by_index(infile, 0) : nullptr;
    if (first && strcasecmp(first, streamName.c_str()) == 0) {
        GPtr<GsfInput> element(gsf_infile_child_by_index(infile, 0));
        const bool isStream = element && !(GSF_IS_INFILE(element.get()) &&
                                           gsf_infile_num_children(GSF_INFILE(element.get())) >= 0);
        if (isStream) {
            auto writer =
                std::make_unique<GsfNewFileWriter>(std::move(target), sink, first, rootClass, infile);
            if (!writer->ready()) return nullptr;
            return writer;
        }
    }
    return std::make_unique<GsfWriter>(std::move(target), sink, streamName, rootClass, infile);
}

std::unique_ptr<CompoundReader> CompoundReader::open(const std::string& path) {
    GsfInfile* root = openInfile(path);
    if (!root) return nullptr;
    return std::make_unique<GsfReader>(root);
}

}  // namespace platform
