#include "platform/worker/program/PictureWorkerFileLayer.h"

#include "platform/worker/program/PictureWorkerTestFaults.h"

#include <fcntl.h>
#include <linux/landlock.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <string>

namespace platform {

namespace {

// The rights of versions the C library's headers may not name yet.
constexpr __u64 truncateRight = 1ULL << 14;

long createRuleset(const landlock_ruleset_attr* attributes, std::size_t size, __u32 flags) {
    return syscall(SYS_landlock_create_ruleset, attributes, size, flags);
}

// The rights the layer handles at the kernel's version: every right on
// files it knows, so that what no rule grants is refused.
__u64 handledRights(long version) {
    __u64 rights =
        LANDLOCK_ACCESS_FS_EXECUTE | LANDLOCK_ACCESS_FS_WRITE_FILE | LANDLOCK_ACCESS_FS_READ_FILE |
        LANDLOCK_ACCESS_FS_READ_DIR | LANDLOCK_ACCESS_FS_REMOVE_DIR |
        LANDLOCK_ACCESS_FS_REMOVE_FILE | LANDLOCK_ACCESS_FS_MAKE_CHAR |
        LANDLOCK_ACCESS_FS_MAKE_DIR | LANDLOCK_ACCESS_FS_MAKE_REG | LANDLOCK_ACCESS_FS_MAKE_SOCK |
        LANDLOCK_ACCESS_FS_MAKE_FIFO | LANDLOCK_ACCESS_FS_MAKE_BLOCK | LANDLOCK_ACCESS_FS_MAKE_SYM;
    if (version >= 2) {
        rights |= LANDLOCK_ACCESS_FS_REFER;
    }
    if (version >= 3) {
        rights |= truncateRight;
    }
    return rights;
}

class Descriptor {
public:
    explicit Descriptor(int fd) : m_fd(fd) {}
    ~Descriptor() {
        if (m_fd >= 0) {
            close(m_fd);
        }
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int fd() const { return m_fd; }

private:
    int m_fd;
};

// Lets the path be read: a folder and all below it, or a file. What does
// not exist needs no rule.
int allowReading(int ruleset, const std::string& path) {
    const Descriptor target(open(path.c_str(), O_PATH | O_CLOEXEC));
    if (target.fd() < 0) {
        return 0;
    }
    struct stat status {};
    if (fstat(target.fd(), &status) != 0) {
        return errno;
    }
    landlock_path_beneath_attr rule{};
    rule.parent_fd = target.fd();
    rule.allowed_access = S_ISDIR(status.st_mode)
                              ? LANDLOCK_ACCESS_FS_READ_FILE | LANDLOCK_ACCESS_FS_READ_DIR
                              : LANDLOCK_ACCESS_FS_READ_FILE;
    if (syscall(SYS_landlock_add_rule, ruleset, LANDLOCK_RULE_PATH_BENEATH, &rule, 0) != 0) {
        return errno;
    }
    return 0;
}

} // namespace

int PictureWorkerFileLayer::enter(const std::vector<PictureWorkerRoot::Shown>& paths,
                                  bool procOfItsOwn) {
    if (PictureWorkerTestFaults::refuses(PictureWorkerTestFaults::Step::fileLayer)) {
        return errno;
    }
    const long version = createRuleset(nullptr, 0, LANDLOCK_CREATE_RULESET_VERSION);
    if (version < 1) {
        return errno;
    }
    landlock_ruleset_attr attributes{};
    attributes.handled_access_fs = handledRights(version);
    const Descriptor ruleset(int(createRuleset(&attributes, sizeof(attributes), 0)));
    if (ruleset.fd() < 0) {
        return errno;
    }
    // Each shown path where the root shows it (the same place outside one).
    for (const PictureWorkerRoot::Shown& shown : paths) {
        if (const int error = allowReading(ruleset.fd(), shown.path)) {
            return error;
        }
    }
    // Its own entries of /proc (its maps, its threads), or all of one that
    // shows only its namespace.
    for (const char* path : {"/dev/null", "/dev/zero", "/dev/full", "/dev/random", "/dev/urandom",
                             procOfItsOwn ? "/proc" : "/proc/self"}) {
        if (const int error = allowReading(ruleset.fd(), path)) {
            return error;
        }
    }
    if (syscall(SYS_landlock_restrict_self, ruleset.fd(), 0) != 0) {
        return errno;
    }
    return 0;
}

} // namespace platform
