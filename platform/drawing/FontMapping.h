#pragma once
// The viewer's own font configuration: the system's fontconfig setup plus the
// mapping in share/npvistrel/fonts.conf, which sends the faces that
// workbooks name (ＭＳ Ｐゴシック, MS Mincho, ...) to installed fonts. It is
// loaded by the library into a private FcConfig, so nothing in the system
// or in the rest of the process changes.
#include <memory>
#include <string>
#include <string_view>

#include "viewer/ViewerApi.h"

typedef struct _FcConfig FcConfig;
typedef struct _PangoFontMap PangoFontMap;

namespace platform::drawing {

// $NPVISTREL_DATADIR when set; else share/npvistrel beside the folder of the
// module holding this code; else the installation's data directory.
NPVISTREL_API std::string viewerDataDirectory();

class NPVISTREL_API FontMapping {
public:
    static constexpr const char* kFileName = "fonts.conf";

    // The process's mapping, loaded from the viewer's data directory on first use.
    static FontMapping& instance();

    // Loads the mapping file; when it is missing or unreadable, the system
    // configuration alone (every face still resolves, only unmapped).
    explicit FontMapping(const std::string& file);
    ~FontMapping();
    FontMapping(const FontMapping&) = delete;
    FontMapping& operator=(const FontMapping&) = delete;

    // The mapping file in use; empty when it could not be loaded.
    const std::string& file() const { return file_; }

    // Whether a font of that face exists: installed under that name (any of
    // its family names, case aside), or named by a rule that binds the face
    // to an installed font (the mapping, the system's metric aliases).
    bool hasFace(std::string_view face) const;
    // The family of the font that face is drawn with.
    std::string resolvedFamily(std::string_view face) const;

    FcConfig* config() const;
    // A Pango font map over this configuration for the calling thread: Pango's
    // font maps must not be used by two threads at once, and printing runs
    // beside the window. The mapping keeps it; callers take their own reference.
    PangoFontMap* fontMap();

private:
    bool matchesFace(std::string_view face) const;

    struct State;
    std::unique_ptr<State> state_;
    std::string file_;
};

}  // namespace platform::drawing
