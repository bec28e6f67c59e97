/*
 * Answers which installed font stands for a face name and gives Pango font maps that follow the
 * same fontconfig rules. The constructor loads one configuration, from the given file or else
 * fontconfig's default, and face lookups and font maps alike use it, so hasFace judges by the
 * rules that text is drawn with. Lookups build a substituted pattern and let fontconfig match it.
 * One mutex guards the two caches, face answers and per-thread font maps; the configuration is set
 * during construction and not replaced afterwards.
 */
#include "platform/drawing/FontMapping.h"

#include <pango/pangofc-fontmap.h>

#include <filesystem>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/DataDirectory.h"
#include "platform/drawing/Handles.h"

#ifndef NPVISTREL_INSTALL_DATADIR
#define NPVISTREL_INSTALL_DATADIR "/usr/local/share/npvistrel"
#endif

namespace platform::drawing {

namespace {

const FcChar8* fcText(const std::string& text) { return reinterpret_cast<const FcChar8*>(text.c_str()); }

// Null for an empty name, a missing file or one that fontconfig cannot load, which sends the
// constructor to the default configuration.
FcConfigPtr loadConfig(const std::string& file) {
    std::error_code ec;
    if (!file.empty() && std::filesystem::is_regular_file(file, ec)) {
        FcConfigPtr config(FcConfigCreate());
        // The file includes the system configuration after its own rules.
        if (config && FcConfigParseAndLoad(config.get(), fcText(file), FcTrue) && FcConfigBuildFonts(config.get()))
            return config;
    }
    return nullptr;
}

// The pattern fontconfig matches for a face, after the configuration's rules.
FcPatternPtr substitutedPattern(FcConfig* config, std::string_view face) {
    FcPatternPtr pattern(FcPatternCreate());
    if (!pattern) return nullptr;
    // The temporary string lives until the end of this statement, which is enough because
    // fontconfig copies the value into the pattern.
    FcPatternAddString(pattern.get(), FC_FAMILY, fcText(std::string(face)));
    FcConfigSubstitute(config, pattern.get(), FcMatchPattern);
    FcDefaultSubstitute(pattern.get());
    return pattern;
}

}  // namespace

struct FontMapping::State {
    FcConfigPtr config;
    std::mutex mutex;
    // Keyed by thread because a Pango font map must not be used from several threads at once.
    std::map<std::thread::id, GObjectPtr<PangoFontMap>> fontMaps;
    // hasFace's answers: a sheet asks for the same few faces cell after cell.
    std::map<std::string, bool, std::less<>> faces;
};

std::string viewerDataDirectory() {
    return platform::dataDirectory("NPVISTREL_DATADIR", "npvistrel", NPVISTREL_INSTALL_DATADIR);
}

FontMapping& FontMapping::instance() {
    static FontMapping mapping((std::filesystem::path(viewerDataDirectory()) / kFileName).string());
    return mapping;
}

FontMapping::FontMapping(const std::string& file) : state_(std::make_unique<State>()) {
    state_->config = loadConfig(file);
    if (state_->config) {
        // Assigned only when the given file was really loaded.
        file_ = file;
    } else {
        state_->config.reset(FcInitLoadConfigAndFonts());
    }
}

FontMapping::~FontMapping() = default;

FcConfig* FontMapping::config() const { return state_->config.get(); }

bool FontMapping::hasFace(std::string_view face) const {
    if (face.empty() || !config()) return false;
    {
        const std::lock_guard<std::mutex> lock(state_->mutex);
        if (auto known = state_->faces.find(face); known != state_->faces.end()) return known->second;
    }
    // Matching runs without the lock, so two threads may work out the same face; emplace then
    // keeps the first answer.
    const bool found = matchesFace(face);
    const std::lock_guard<std::mutex> lock(state_->mutex);
    state_->faces.emplace(face, found);
    return found;
}

// An unknown face with no rule of its own leaves just its own name in wanted; the match is then
// some fallback family, no name agrees, and the result is false.
bool FontMapping::matchesFace(std::string_view face) const {
    FcPatternPtr pattern = substitutedPattern(config(), face);
    if (!pattern) return false;
    FcResult result = FcResultNoMatch;
    FcPatternPtr match(FcFontMatch(config(), pattern.get(), &result));
    if (!match) return false;
    // Strongly bound families are the face itself and what rules bound to
    // it; the weak rest are fallbacks that any unknown face gets too.
    std::vector<const FcChar8*> wanted;
    FcValue value;
    FcValueBinding binding;
    for (int i = 0; FcPatternGetWithBinding(pattern.get(), FC_FAMILY, i, &value, &binding) == FcResultMatch; ++i) {
        if (value.type == FcTypeString && binding == FcValueBindingStrong) wanted.push_back(value.u.s);
    }
    FcChar8* family = nullptr;
    // A font can carry several family names, such as translated ones, so each is compared.
    for (int i = 0; FcPatternGetString(match.get(), FC_FAMILY, i, &family) == FcResultMatch; ++i) {
        for (const FcChar8* name : wanted) {
            if (FcStrCmpIgnoreCase(family, name) == 0) return true;
        }
    }
    return false;
}

// Unlike hasFace, this accepts a fallback: it returns the matched font's first family name, or an
// empty string when nothing matches.
std::string FontMapping::resolvedFamily(std::string_view face) const {
    if (!config()) return {};
    FcPatternPtr pattern = substitutedPattern(config(), face);
    if (!pattern) return {};
    FcResult result = FcResultNoMatch;
    FcPatternPtr match(FcFontMatch(config(), pattern.get(), &result));
    FcChar8* family = nullptr;
    if (!match || FcPatternGetString(match.get(), FC_FAMILY, 0, &family) != FcResultMatch) return {};
    return reinterpret_cast<const char*>(family);
}

// The map stays owned by this object, so callers must not unref it.
PangoFontMap* FontMapping::fontMap() {
    std::lock_guard lock(state_->mutex);
    auto& map = state_->fontMaps[std::this_thread::get_id()];
    if (!map) {
        // The FreeType backend is requested by name because the cast below needs a
        // fontconfig-based map. If creation fails, the entry stays null and the next call tries
        // again.
        map.reset(pango_cairo_font_map_new_for_font_type(CAIRO_FONT_TYPE_FT));
        if (map && config()) pango_fc_font_map_set_config(PANGO_FC_FONT_MAP(map.get()), config());
    }
    return map.get();
}

}  // namespace platform::drawing
