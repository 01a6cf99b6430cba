/*
 * Writes subtitle style values into a running libVLC through functions looked up by name in
 * libvlccore. The first call that needs them makes core() locate and open that library and fill
 * one shared table of function pointers; the outcome, good or bad, stays for the life of the
 * process. Settings become a list of named integers, which is written to the instance object, then
 * to the player, then to the input it is playing. The read functions use the same table. An input
 * obtained from hold_input() carries a hold that its user gives back.
 */
#include "player/subtitle_restyle.h"

#include "core/settings_manager.h"
#include "player/vlc_options.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <dlfcn.h>
#include <mutex>
#include <vlc/vlc.h>

namespace orvu {

namespace {

// libvlccore's value union (vlc_common.h), passed by value: eight bytes whose
// integer member carries the value.
union CoreValue {
    int64_t i_int;
    bool b_bool;
    float f_float;
    char* psz_string;
    void* p_address;
    void* p_list;
    struct {
        int32_t x;
        int32_t y;
    } coords;
};
// The union crosses the library boundary by value, so another size would change how the arguments
// of var_set are passed.
static_assert(sizeof(CoreValue) == 8, "libvlccore's vlc_value_t is eight bytes");

constexpr int kVarInteger = 0x0030;

using VarCreateFn = int (*)(void*, const char*, int);
using VarSetFn = int (*)(void*, const char*, CoreValue);
using VarGetCheckedFn = int (*)(void*, const char*, int, CoreValue*);
using ConfigPutIntFn = void (*)(void*, const char*, int64_t);
using ObjectReleaseFn = void (*)(void*);
using GetInputThreadFn = void* (*)(libvlc_media_player_t*);

// libvlccore's object list (vlc_common.h): the children, each held.
struct CoreList {
    // These fields are read straight from memory that libvlccore allocated, so their order and
    // types have to match its own struct.
    int i_type;
    int i_count;
    CoreValue* p_values;
};
using ListChildrenFn = CoreList* (*)(void*);
using ListReleaseFn = void (*)(CoreList*);

// Only var_create and var_set decide loaded; the other pointers may stay null in a loaded table,
// so code tests them before calling.
struct Core {
    bool loaded = false;
    QString path;
    VarCreateFn var_create = nullptr;
    VarSetFn var_set = nullptr;
    VarGetCheckedFn var_get_checked = nullptr;
    ConfigPutIntFn config_put_int = nullptr;
    ObjectReleaseFn object_release = nullptr;
    GetInputThreadFn get_input_thread = nullptr;
    ListChildrenFn list_children = nullptr;
    ListReleaseFn list_release = nullptr;
};

// The folder of the libVLC library this process runs on.
QString libvlc_folder() {
    Dl_info info{};
    if (dladdr(reinterpret_cast<void*>(&libvlc_new), &info) == 0 || !info.dli_fname) return {};
    const QFileInfo lib(QString::fromLocal8Bit(info.dli_fname));
    // Resolving symbolic links leads to the folder of the real file, where its libvlccore is
    // looked for; a path that does not exist gives an empty string.
    const QString canonical = lib.canonicalFilePath();
    if (canonical.isEmpty()) return {};
    return QFileInfo(canonical).absolutePath();
}

const Core& core() {
    static Core c;
    static std::once_flag once;
    // Runs a single time even with several threads calling; a later caller waits for it to finish.
    // Each early return leaves loaded false, and there is no second attempt.
    std::call_once(once, [] {
        const QString folder = libvlc_folder();
        if (folder.isEmpty() || !QDir::isAbsolutePath(folder)) {
            std::fprintf(stderr, "[Player] libVLC's folder is unknown: subtitle style changes reach new streams "
                                 "only.\n");
            return;
        }
        // The handle stays open, because the function pointers taken from it must remain valid
        // after this block.
        void* handle = nullptr;
        for (const char* name : {"libvlccore.so.9", "libvlccore.so"}) {
            const QString candidate = QDir(folder).absoluteFilePath(QString::fromLatin1(name));
            if (!QFileInfo(candidate).isFile()) continue;
            // An absolute path: the dynamic loader does not search for it.
            handle = dlopen(QFile::encodeName(candidate).constData(), RTLD_NOW | RTLD_LOCAL);
            if (handle) {
                c.path = candidate;
                break;
            }
        }
        if (!handle) {
            std::fprintf(stderr, "[Player] libvlccore could not be loaded from %s: subtitle style changes reach new "
                                 "streams only.\n",
                         qPrintable(folder));
            return;
        }
        c.var_create = reinterpret_cast<VarCreateFn>(dlsym(handle, "var_Create"));
        c.var_set = reinterpret_cast<VarSetFn>(dlsym(handle, "var_Set"));
        c.var_get_checked = reinterpret_cast<VarGetCheckedFn>(dlsym(handle, "var_GetChecked"));
        c.config_put_int = reinterpret_cast<ConfigPutIntFn>(dlsym(handle, "config_PutInt"));
        c.object_release = reinterpret_cast<ObjectReleaseFn>(dlsym(handle, "vlc_object_release"));
        c.list_children = reinterpret_cast<ListChildrenFn>(dlsym(handle, "vlc_list_children"));
        c.list_release = reinterpret_cast<ListReleaseFn>(dlsym(handle, "vlc_list_release"));
        // libVLC's own export where a build has it, looked up in the libVLC
        // library already loaded (never by a search).
        c.get_input_thread = reinterpret_cast<GetInputThreadFn>(dlsym(RTLD_DEFAULT, "libvlc_get_input_thread"));
        // Writing needs just these two. A missing vlc_list_children, for example, costs the search
        // for the input but still lets the instance and the player be restyled.
        c.loaded = c.var_create && c.var_set;
        if (!c.loaded)
            std::fprintf(stderr, "[Player] %s lacks var_Create/var_Set: subtitle style changes reach new streams "
                                 "only.\n",
                         qPrintable(c.path));
    });
    return c;
}

// The object's type name: libVLC 3 objects begin with a pointer to it.
bool is_object_of_type(void* object, const char* type) {
    if (!object) return false;
    const char* name = *static_cast<const char* const*>(object);
    return name && std::strcmp(name, type) == 0;
}

// The player's current input object, held (release with object_release);
// null while nothing plays or when it cannot be reached. Without
// libvlc_get_input_thread it is found among the player's child objects.
void* hold_input(const Core& c, libvlc_media_player_t* player) {
    if (!player) return nullptr;
    if (c.get_input_thread) return c.get_input_thread(player);
    if (!c.list_children || !c.list_release || !c.object_release) return nullptr;
    CoreList* children = c.list_children(player);
    if (!children) return nullptr;
    void* input = nullptr;
    // The search looks at 64 children at most, while the loop below covers the whole list, so
    // children past that point are still released.
    for (int i = 0; i < children->i_count && i < 64; ++i) {
        void* child = children->p_values[i].p_address;
        if (!input && is_object_of_type(child, "input")) {
            input = child;
            continue;  // its hold is kept for the caller
        }
    }
    // The list holds every child once; the input's hold passes to the caller.
    for (int i = 0; i < children->i_count; ++i) {
        void* child = children->p_values[i].p_address;
        if (child != input) c.object_release(child);
    }
    // With the count at zero, the list's release frees the list alone. Otherwise it would release
    // the children again and take away the hold the caller is about to receive.
    children->i_count = 0;
    c.list_release(children);
    return input;
}

void write_all(const Core& c, void* object, const std::vector<SubtitleStyleVariable>& vars) {
    for (const SubtitleStyleVariable& v : vars) {
        // A variable has to exist on the object before it can be set, so creation comes first.
        c.var_create(object, v.name.constData(), kVarInteger);
        CoreValue value{};
        value.i_int = v.value;
        c.var_set(object, v.name.constData(), value);
        // The configuration value is what libVLC falls back on when neither an object nor its
        // parents carry the variable, so objects made later can pick up the new style too.
        if (c.config_put_int) c.config_put_int(object, v.name.constData(), v.value);
    }
}

std::optional<qint64> read_integer(const Core& c, void* object, const char* name) {
    if (!object || !c.var_get_checked) return std::nullopt;
    CoreValue value{};
    if (c.var_get_checked(object, name, kVarInteger, &value) != 0) return std::nullopt;
    return static_cast<qint64>(value.i_int);
}

}  // namespace

std::vector<SubtitleStyleVariable> subtitle_style_variables(const SettingsManager& s) {
    const SubtitleSizeStyle size = subtitle_size_style(s.get_int(QStringLiteral("subtitles.font_size"), 24));
    const int color = hex_to_vlc_color(s.get_string(QStringLiteral("subtitles.color"), QStringLiteral("#ffffff")));
    const QString outline = s.get_string(QStringLiteral("subtitles.outline"), QStringLiteral("thick")).trimmed().toLower();
    // These two values are the result for "thick" and for any text not matched below. The setting
    // is trimmed and lowered first, so " Thin " gives thickness 2 and opacity 0, while "box" gives
    // thickness 0 and opacity 160.
    int thickness = 5;
    int opacity = 0;
    if (outline == QLatin1String("none")) {
        thickness = 1;
    } else if (outline == QLatin1String("thin")) {
        thickness = 2;
    } else if (outline == QLatin1String("box")) {
        thickness = 0;
        opacity = 160;
    }
    return {
        {QByteArrayLiteral("sub-text-scale"), size.text_scale},
        {QByteArrayLiteral("freetype-rel-fontsize"), size.rel_fontsize},
        {QByteArrayLiteral("freetype-color"), color},
        {QByteArrayLiteral("freetype-outline-thickness"), thickness},
        {QByteArrayLiteral("freetype-outline-color"), 0},
        {QByteArrayLiteral("freetype-background-opacity"), opacity},
        {QByteArrayLiteral("freetype-background-color"), 0},
    };
}

bool apply_subtitle_styles_to_vlc(libvlc_instance_t* instance, libvlc_media_player_t* player,
                                  const std::vector<SubtitleStyleVariable>& vars) {
    // Every false return comes before the first write, so a failure reported here leaves no object
    // half restyled.
    if (!instance) return false;
    const Core& c = core();
    if (!c.loaded) return false;
    // libVLC 3's instance handle begins with its internal instance object.
    void* internal = *reinterpret_cast<void**>(instance);
    if (!internal) {
        std::fprintf(stderr, "[SettingsManager] Altyaz\xc4\xb1 ayarlar\xc4\xb1 canl\xc4\xb1 uygulan\xc4\xb1rken "
                             "hata: %s\n",
                     "no internal instance object");
        return false;
    }
    write_all(c, internal, vars);
    // Without a player the instance alone is written, and that counts as success.
    if (player) {
        write_all(c, player, vars);
        // The current input holds the stream's own options (its media's
        // subtitle style): it must see the new values too.
        if (void* input = hold_input(c, player)) {
            write_all(c, input, vars);
            if (c.object_release) c.object_release(input);
        }
    }
    return true;
}

// Triggers the load when nothing has asked for it yet, so the first call may open the library and
// print to stderr.
bool subtitle_restyle_available() { return core().loaded; }

std::optional<qint64> read_player_style_variable(libvlc_media_player_t* player, const char* name) {
    const Core& c = core();
    if (!player || !c.loaded) return std::nullopt;
    return read_integer(c, player, name);
}

std::optional<qint64> read_input_style_variable(libvlc_media_player_t* player, const char* name) {
    const Core& c = core();
    if (!player || !c.loaded) return std::nullopt;
    // The input is held while it is read, since playback could end it in between; its value is
    // copied out before the hold goes back.
    void* input = hold_input(c, player);
    if (!input) return std::nullopt;
    const std::optional<qint64> value = read_integer(c, input, name);
    if (c.object_release) c.object_release(input);
    return value;
}

// Set once the file has opened, so it can name a file while subtitle_restyle_available() is false
// because var_Create or var_Set was not found in it.
QString libvlccore_path() { return core().path; }

}  // namespace orvu
