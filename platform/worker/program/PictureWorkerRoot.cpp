#include "platform/worker/program/PictureWorkerRoot.h"

#include "platform/ModuleLoader.h"
#include "platform/worker/program/PictureWorkerTestFaults.h"

#include <QFile>

#include <fcntl.h>
#include <link.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>

namespace platform {

namespace {

// Where the new root is made: a folder every system has, which the
// worker's own mount namespace hides the root behind. Once the root is
// changed, the old one lies in it at `oldRoot` until all is shown.
constexpr const char* base = "/tmp";
const std::string oldRoot = "/.old-root";

std::string folderOf(const std::string& path) {
    const auto slash = path.rfind('/');
    return slash == std::string::npos || slash == 0 ? std::string("/") : path.substr(0, slash);
}

std::string variable(const char* name) {
    const char* value = std::getenv(name);
    return value ? std::string(value) : std::string();
}

bool isUnder(const std::string& path, const std::string& folder) {
    return path == folder ||
           (path.starts_with(folder) && (folder.ends_with('/') || path[folder.size()] == '/'));
}

// Whether a library's whole folder may be shown: one of the system's, or
// the program's own (where its libraries and module lie).
bool isSharedFolder(const std::string& folder, const std::string& programFolder) {
    for (const char* system : {"/usr", "/opt", "/lib", "/lib64", "/lib32", "/libx32"}) {
        if (isUnder(folder, system)) {
            return true;
        }
    }
    return !programFolder.empty() && isUnder(folder, programFolder);
}

std::string realFolder(const std::string& path) {
    char* real = realpath(path.c_str(), nullptr);
    const std::string folder = real ? std::string(real) : std::string();
    std::free(real);
    return folder;
}

// The program and every library loaded so far (the decoders' module and
// what it links among them): their folders where those are the system's
// or the program's own, else the files alone, so that a library folder a
// variable names (LD_LIBRARY_PATH, a preloaded library) never shows the
// rest of that folder.
void addLoaded(std::vector<std::string>& paths, const std::string& programFolder) {
    std::vector<std::string> loaded;
    dl_iterate_phdr(
        [](dl_phdr_info* info, std::size_t, void* data) {
            const std::string name = info->dlpi_name ? info->dlpi_name : "";
            if (!name.empty() && name.front() == '/') {
                static_cast<std::vector<std::string>*>(data)->push_back(name);
            }
            return 0;
        },
        &loaded);
    char program[4096] = {};
    const ssize_t length = readlink("/proc/self/exe", program, sizeof(program) - 1);
    if (length > 0) {
        loaded.emplace_back(program, std::size_t(length));
    }
    for (const std::string& file : loaded) {
        const std::string folder = folderOf(file);
        const std::string real = realFolder(folder);
        if (isSharedFolder(folder, programFolder) && isSharedFolder(real, programFolder)) {
            paths.push_back(folder);
        } else {
            paths.push_back(file);
        }
    }
}

// Makes the folder and the ones it lies in, as a root's folders are.
bool makeFolders(const std::string& path) {
    for (std::size_t slash = path.find('/', 1); slash != std::string::npos;
         slash = path.find('/', slash + 1)) {
        if (mkdir(path.substr(0, slash).c_str(), 0755) != 0 && errno != EEXIST) {
            return false;
        }
    }
    return mkdir(path.c_str(), 0755) == 0 || errno == EEXIST;
}

// Shows `source` of the old root, which lies at `oldRoot`, at `path` in
// the new one, read-only: a folder with everything mounted below it, or
// the same link for a link. False when it is there and could not be shown.
bool show(const std::string& path, const std::string& source, bool device) {
    const std::string old = oldRoot + source;
    struct stat status {};
    if (lstat(old.c_str(), &status) != 0) {
        return true;
    }
    if (!makeFolders(folderOf(path))) {
        return false;
    }
    if (S_ISLNK(status.st_mode)) {
        char link[4096] = {};
        const ssize_t length = readlink(old.c_str(), link, sizeof(link) - 1);
        return length > 0 && symlink(link, path.c_str()) == 0;
    }
    if (S_ISDIR(status.st_mode)) {
        if (!makeFolders(path)) {
            return false;
        }
    } else {
        const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
        if (fd < 0) {
            return false;
        }
        close(fd);
    }
    if (mount(old.c_str(), path.c_str(), nullptr, MS_BIND | MS_REC, nullptr) != 0) {
        // A folder the user cannot read (another user's fonts) is not needed.
        return errno == EACCES;
    }
    mount_attr attributes{};
    attributes.attr_set = MOUNT_ATTR_RDONLY | MOUNT_ATTR_NOSUID | (device ? 0 : MOUNT_ATTR_NODEV);
    return mount_setattr(AT_FDCWD, path.c_str(), AT_RECURSIVE, &attributes, sizeof(attributes)) ==
           0;
}

bool failed(const char** step, const char* what) {
    *step = what;
    return false;
}

using Step = PictureWorkerTestFaults::Step;

} // namespace

std::vector<PictureWorkerRoot::Shown> PictureWorkerRoot::shownPaths() {
    // The libraries, and the system's font configuration, fonts, font
    // caches, PDF data and colour profiles (in /usr, /etc and /var).
    std::vector<std::string> paths = {"/usr",
                                      "/lib",
                                      "/lib64",
                                      "/lib32",
                                      "/libx32",
                                      "/etc/ld.so.cache",
                                      "/etc/fonts",
                                      "/var/cache/fontconfig",
                                      "/var/lib/colord/icc"};
    // The program's own folder of libraries, unless the user's home lies
    // in it (a program installed as the home itself).
    std::string programFolder = realFolder(QFile::encodeName(ModuleLoader::folder()).toStdString());
    const std::string realHome = realFolder(variable("HOME"));
    if (programFolder == "/" || (!realHome.empty() && isUnder(realHome, programFolder))) {
        programFolder.clear();
    }
    if (!programFolder.empty()) {
        paths.push_back(programFolder);
    }
    addLoaded(paths, programFolder);
    // The font configuration a variable names, where it lies among the
    // system's folders; elsewhere the font library falls back on the
    // system's configuration. A configuration file is shown alone.
    const std::string fontFolders = variable("FONTCONFIG_PATH");
    for (std::size_t begin = 0; begin <= fontFolders.size();) {
        const std::size_t end = std::min(fontFolders.find(':', begin), fontFolders.size());
        const std::string folder = fontFolders.substr(begin, end - begin);
        if (!folder.empty() && folder.front() == '/' &&
            isSharedFolder(realFolder(folder), programFolder)) {
            paths.push_back(folder);
        }
        begin = end + 1;
    }
    const std::string fontConfiguration = variable("FONTCONFIG_FILE");
    struct stat configuration {};
    if (!fontConfiguration.empty() && fontConfiguration.front() == '/' &&
        stat(fontConfiguration.c_str(), &configuration) == 0 &&
        (S_ISREG(configuration.st_mode) ||
         isSharedFolder(realFolder(fontConfiguration), programFolder))) {
        paths.push_back(fontConfiguration);
    }
    // The user's fonts, font settings, font caches and colour profiles, where
    // the font configuration and the colour libraries look for them.
    const std::string home = variable("HOME");
    if (!home.empty() && home.front() == '/') {
        const auto underHome = [&](const char* name, const char* otherwise) {
            const std::string value = variable(name);
            return !value.empty() && value.front() == '/' ? value : home + otherwise;
        };
        const std::string data = underHome("XDG_DATA_HOME", "/.local/share");
        const std::string configuration = underHome("XDG_CONFIG_HOME", "/.config");
        const std::string cache = underHome("XDG_CACHE_HOME", "/.cache");
        for (const std::string& path :
             {data + "/fonts", data + "/icc", configuration + "/fontconfig", cache + "/fontconfig",
              home + "/.fonts", home + "/.fonts.conf", home + "/.fonts.conf.d",
              home + "/.fontconfig", home + "/.color/icc"}) {
            paths.push_back(path);
        }
    }
    // Each path once, and none inside another one shown whole.
    std::sort(paths.begin(), paths.end());
    std::vector<Shown> shown;
    for (const std::string& path : paths) {
        if (path.empty() || path.front() != '/' || path == "/") {
            continue;
        }
        const bool inside = std::any_of(shown.begin(), shown.end(), [&](const Shown& outer) {
            return path == outer.path ||
                   (path.starts_with(outer.path) && path[outer.path.size()] == '/');
        });
        char* real = realpath(path.c_str(), nullptr);
        if (!inside && real) {
            const bool inRootFolder = path.find('/', 1) == std::string::npos;
            shown.push_back({path, inRootFolder ? path : std::string(real)});
        }
        std::free(real);
    }
    return shown;
}

void PictureWorkerRoot::forgetUnshownFontConfiguration(const std::vector<Shown>& paths) {
    const auto isShown = [&](const std::string& path) {
        return std::any_of(paths.begin(), paths.end(),
                           [&](const Shown& shown) { return isUnder(path, shown.path); });
    };
    const std::string file = variable("FONTCONFIG_FILE");
    if (!file.empty() && !isShown(file)) {
        unsetenv("FONTCONFIG_FILE");
    }
    const std::string folders = variable("FONTCONFIG_PATH");
    std::string kept;
    for (std::size_t begin = 0; begin <= folders.size();) {
        const std::size_t end = std::min(folders.find(':', begin), folders.size());
        const std::string folder = folders.substr(begin, end - begin);
        if (!folder.empty() && isShown(folder)) {
            kept += (kept.empty() ? "" : ":") + folder;
        }
        begin = end + 1;
    }
    if (kept.empty()) {
        unsetenv("FONTCONFIG_PATH");
    } else {
        setenv("FONTCONFIG_PATH", kept.c_str(), 1);
    }
}

bool PictureWorkerRoot::enter(const std::vector<Shown>& paths, const char** step) {
    // Nothing mounted here reaches the user's mount namespace.
    if (PictureWorkerTestFaults::refuses(Step::mountNamespace) || unshare(CLONE_NEWNS) != 0 ||
        mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr)) {
        return failed(step, "a mount namespace");
    }
    if (mount("tmpfs", base, "tmpfs", MS_NOSUID | MS_NODEV | MS_NOEXEC, "mode=0755") != 0) {
        return failed(step, "an empty root");
    }
    // The root changes first, so that the old one is whole below it
    // (the empty one hid its folder there).
    if (PictureWorkerTestFaults::refuses(Step::root) || chdir(base) != 0 ||
        mkdir(("." + oldRoot).c_str(), 0700) != 0 ||
        syscall(SYS_pivot_root, ".", ("." + oldRoot).c_str()) != 0 || chdir("/") != 0) {
        return failed(step, "the change of root");
    }
    for (const Shown& shown : paths) {
        if (!show(shown.path, shown.source, false)) {
            return failed(step, "the folders drawing takes");
        }
    }
    if (!makeFolders("/dev")) {
        return failed(step, "devices");
    }
    for (const char* device :
         {"/dev/null", "/dev/zero", "/dev/full", "/dev/random", "/dev/urandom"}) {
        if (!show(device, device, true)) {
            return failed(step, "devices");
        }
    }
    if (PictureWorkerTestFaults::refuses(Step::proc) || !makeFolders("/proc") ||
        mount("proc", "/proc", "proc", MS_NOSUID | MS_NODEV | MS_NOEXEC, nullptr) != 0) {
        return failed(step, "a /proc of its own");
    }
    // The old root goes altogether: not even its mounts stay reachable.
    if (umount2(oldRoot.c_str(), MNT_DETACH) != 0 || rmdir(oldRoot.c_str()) != 0) {
        return failed(step, "the change of root");
    }
    if (mount(nullptr, "/", nullptr,
              MS_REMOUNT | MS_BIND | MS_RDONLY | MS_NOSUID | MS_NODEV | MS_NOEXEC, nullptr) != 0) {
        return failed(step, "a read-only root");
    }
    return true;
}

} // namespace platform
