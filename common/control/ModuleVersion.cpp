/*
 * Finds the version number stored in a library file and shows the controls' dialogs. The version
 * is compiled into a named ELF section; moduleVersion reads it back from the file on disk, and the
 * About texts use it for the module this code sits in. Dialogs come from a separate library next
 * to that module, loaded at first use. The About and message boxes fall back to a plain message
 * without a display or that library, while the file name page reports failure to its caller.
 */
#include "common/control/ModuleVersion.h"

#include "platform/MessagePresenter.h"
#include "platform/dialogs/xlsdialogs.h"

#include <dlfcn.h>
#include <elf.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <vector>

#ifndef XLS_FILE_VERSION_MAJOR
// Used when the build defines no version, which then reads 0.0.0.0. Only the major number is
// tested, so a build must define all four together.
#define XLS_FILE_VERSION_MAJOR 0
#define XLS_FILE_VERSION_MINOR 0
#define XLS_FILE_VERSION_BUILD 0
#define XLS_FILE_VERSION_REVISION 0
#endif

namespace control {
namespace {

// The fixed version data: two 32-bit halves, each a high and a low 16-bit part.
struct FileVersion {
    uint32_t mostSignificant;
    uint32_t leastSignificant;
};

// Must equal the name in the section attribute below, which has to be a literal.
const char versionSection[] = ".xlsversion";

}  // namespace

// Kept in its own section of the library file, where moduleVersion finds it.
extern "C" __attribute__((used, section(".xlsversion"), visibility("hidden"))) const FileVersion
    xlsEmbeddedFileVersion = {
        (uint32_t(XLS_FILE_VERSION_MAJOR) << 16) | uint32_t(XLS_FILE_VERSION_MINOR),
        (uint32_t(XLS_FILE_VERSION_BUILD) << 16) | uint32_t(XLS_FILE_VERSION_REVISION)};

// Works on the file, so the module need not be loaded. On each failure text is left empty.
bool moduleVersion(const std::string& moduleFile, std::string& text) {
    text.clear();
    std::ifstream in(moduleFile, std::ios::binary);
    if (!in) return false;
    auto readAt = [&](uint64_t offset, void* out, size_t size) {
        in.clear();
        in.seekg(static_cast<std::streamoff>(offset));
        return static_cast<bool>(in.read(static_cast<char*>(out), static_cast<std::streamsize>(size)));
    };
    Elf64_Ehdr header;
    if (!readAt(0, &header, sizeof header)) return false;
    // The entry size must match because the table is read straight into an array of Elf64_Shdr.
    // The name table's index must lie below the section count, which also rules out a file without
    // sections. The cap of 4096 bounds the allocation.
    if (std::memcmp(header.e_ident, ELFMAG, SELFMAG) != 0 || header.e_ident[EI_CLASS] != ELFCLASS64 ||
        header.e_shentsize != sizeof(Elf64_Shdr) || header.e_shstrndx >= header.e_shnum || header.e_shnum > 4096)
        return false;
    std::vector<Elf64_Shdr> sections(header.e_shnum);
    if (!readAt(header.e_shoff, sections.data(), sections.size() * sizeof(Elf64_Shdr))) return false;
    const Elf64_Shdr& names = sections[header.e_shstrndx];
    if (names.sh_size > (1u << 20)) return false;
    // The extra zero ends the last name even if the table in the file does not, so strcmp stays
    // inside the buffer.
    std::vector<char> nameTable(names.sh_size + 1, '\0');
    if (!readAt(names.sh_offset, nameTable.data(), names.sh_size)) return false;
    for (const Elf64_Shdr& s : sections) {
        if (s.sh_name >= names.sh_size || std::strcmp(&nameTable[s.sh_name], versionSection) != 0) continue;
        FileVersion v;
        // A NOBITS section takes up no room in the file, so there would be nothing to read at its
        // offset.
        if (s.sh_size < sizeof v || s.sh_type == SHT_NOBITS || !readAt(s.sh_offset, &v, sizeof v)) return false;
        char buf[64];
        std::snprintf(buf, sizeof buf, "%u.%u.%u.%u", v.mostSignificant >> 16, v.mostSignificant & 0xFFFF,
                      v.leastSignificant >> 16, v.leastSignificant & 0xFFFF);
        text = buf;
        return true;
    }
    return false;
}

// Asks the loader which file holds the version data, which gives the library containing this code
// rather than the host program. A name without a slash is not used, as it names no directory.
std::string ownModuleFile() {
    Dl_info info{};
    if (::dladdr(&xlsEmbeddedFileVersion, &info) != 0 && info.dli_fname && std::strchr(info.dli_fname, '/'))
        return info.dli_fname;
    // Inside the program itself the loader may give no path.
    char path[4096];
    // readlink adds no terminator, so the string is built from the returned length.
    const ssize_t n = ::readlink("/proc/self/exe", path, sizeof path - 1);
    if (n <= 0) return {};
    return std::string(path, static_cast<size_t>(n));
}

std::string versionLine() {
    std::string version;
    // The result is ignored: if no version is found, the line is just "Version ".
    moduleVersion(ownModuleFile(), version);
    return "Version " + version;
}

AboutTexts aboutTexts(AboutProduct product) {
    switch (product) {
    case AboutProduct::core: return {"Excelクオーベルについて", "Excelクオーベル ２", versionLine(), "XlsQrb2 Family Developers"};
    case AboutProduct::viewer: return {"Excelヴィストレルについて", "Excelヴィストレル", versionLine(), "XlsQrb2 Family Developers"};
    default: return {"Excelトランスモについて", "Excelトランスモ ２", versionLine(), "XlsQrb2 Family Developers"};
    }
}

namespace {

// A variable that is set but empty counts as no display.
bool displayPresent() {
    const char* x = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    return (x && *x) || (wayland && *wayland);
}

// The dialogs module sits beside the library that uses it; it is loaded at
// the first dialog and kept.
void* dialogFunction(const char* name) {
    // Runs once, and a failure is kept too: if the library cannot be loaded the first time, it is
    // not tried again in this process.
    static void* module = [] {
        const std::string own = ownModuleFile();
        const size_t slash = own.rfind('/');
        if (slash == std::string::npos) return static_cast<void*>(nullptr);
        // The full path makes the loader take the neighbouring file instead of searching its
        // library path.
        return ::dlopen((own.substr(0, slash) + "/libxlsdialogs.so").c_str(), RTLD_NOW | RTLD_LOCAL);
    }();
    return module ? ::dlsym(module, name) : nullptr;
}

}  // namespace

// A negative result means the dialog could not be shown, and the plain message takes its place.
void showAboutBox(AboutProduct product) {
    const AboutTexts t = aboutTexts(product);
    if (displayPresent()) {
        if (auto about = reinterpret_cast<XlsDialogsAboutFunction>(dialogFunction("XlsDialogsAbout")))
            if (about(t.title.c_str(), t.product.c_str(), t.version.c_str(), t.publisher.c_str()) >= 0) return;
    }
    platform::presentMessage(t.title, t.product + "\n" + t.version + "\n" + t.publisher);
}

void showMessageBox(const std::string& title, const std::string& text) {
    if (displayPresent())
        if (auto box = reinterpret_cast<XlsDialogsMessageFunction>(dialogFunction("XlsDialogsMessage")))
            if (box(title.c_str(), text.c_str()) >= 0) return;
    platform::presentMessage(title, text);
}

// False means the page could not be shown, and the three names are unchanged. True means it was
// shown, whatever non-negative value it returned.
bool showFileNamePage(std::string& xlsName, std::string& oldName, std::string& fieldName, int focus) {
    if (!displayPresent()) return false;
    auto page = reinterpret_cast<XlsDialogsFileNamePageFunction>(dialogFunction("XlsDialogsFileNamePage"));
    if (!page) return false;
    constexpr int size = 4096;
    std::vector<char> buffers[3] = {std::vector<char>(size), std::vector<char>(size), std::vector<char>(size)};
    std::string* names[3] = {&xlsName, &oldName, &fieldName};
    // copy writes no terminator. The buffers start zeroed and at most 4095 bytes go in, so a final
    // zero remains; longer names are cut.
    for (int i = 0; i < 3; ++i) names[i]->copy(buffers[i].data(), size - 1);
    const int applied = page(buffers[0].data(), buffers[1].data(), buffers[2].data(), size, focus);
    if (applied < 0) return false;
    // Reads each buffer up to its first zero, so the page must leave the texts terminated.
    for (int i = 0; i < 3; ++i) names[i]->assign(buffers[i].data());
    return true;
}

}  // namespace control
