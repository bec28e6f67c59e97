#pragma once
// libgsf-1, loaded at its first use. Only writing compound files goes
// through it; programs that only read never load it, nor the GLib, GIO and
// libxml2 libraries below it. The headers give the functions' types only:
// nothing here is linked against the library.
#include <gsf/gsf-infile-msole.h>
#include <gsf/gsf-infile.h>
#include <gsf/gsf-input-stdio.h>
#include <gsf/gsf-outfile-msole.h>
#include <gsf/gsf-outfile.h>
#include <gsf/gsf-output-stdio.h>
#include <gsf/gsf-utils.h>

#include <memory>
#include <string>

namespace platform {

// The functions the compound-file writer calls.
#define XLS_GSF_FUNCTIONS(X)                                                                                      \
    X(gsf_init)                                                                                                   \
    X(g_log_set_handler)                                                                                          \
    X(g_object_ref)                                                                                               \
    X(g_object_unref)                                                                                             \
    X(g_error_free)                                                                                               \
    X(g_type_check_instance_is_a)                                                                                 \
    X(gsf_infile_get_type)                                                                                        \
    X(gsf_input_stdio_new)                                                                                        \
    X(gsf_input_seek)                                                                                             \
    X(gsf_input_copy)                                                                                             \
    X(gsf_infile_msole_new)                                                                                       \
    X(gsf_infile_msole_get_class_id)                                                                              \
    X(gsf_infile_num_children)                                                                                    \
    X(gsf_infile_name_by_index)                                                                                   \
    X(gsf_infile_child_by_index)                                                                                  \
    X(gsf_output_stdio_new_FILE)                                                                                  \
    X(gsf_outfile_msole_new)                                                                                      \
    X(gsf_outfile_msole_set_class_id)                                                                             \
    X(gsf_outfile_new_child)                                                                                      \
    X(gsf_output_write)                                                                                           \
    X(gsf_output_seek)                                                                                            \
    X(gsf_output_tell)                                                                                            \
    X(gsf_output_close)                                                                                           \
    X(gsf_output_is_closed)

struct GsfLibrary {
#define XLS_GSF_MEMBER(name) decltype(&::name) name = nullptr;
    XLS_GSF_FUNCTIONS(XLS_GSF_MEMBER)
#undef XLS_GSF_MEMBER

    // Loads the library named soname and finds every function; null, with
    // problem saying why, when it cannot. The library stays loaded.
    static std::unique_ptr<GsfLibrary> load(const char* soname, std::string* problem);
};

// The library this build was made against, loaded once and initialised with
// its log reports going to the diagnostics sink; null (problem saying why)
// when it cannot be loaded.
const GsfLibrary* gsfLibrary(std::string* problem = nullptr);

}  // namespace platform
