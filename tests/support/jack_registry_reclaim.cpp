// SPDX-License-Identifier: GPL-3.0-or-later
// Frees the places of JACK servers that died without leaving the machine-wide server
// registry, before the test run starts a server of its own.
//
// JACK 2 keeps a table of eight servers in /dev/shm/jack-shm-registry and reclaims a
// dead server's place only for a new server of the same name; a test run names its
// server after its own pid, so servers killed outright (a run stopped by a signal that
// jackd cannot catch) fill the table until no server can start ("Too many servers
// already active"), and their shared memory segments (about 100 MB each) stay in
// /dev/shm. A place whose pid no longer runs is emptied here, and a segment whose
// allocator no longer runs is removed. The layout is checked against the table's own
// header first; anything unexpected leaves it as it is.
#include <fcntl.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>

namespace {

constexpr uint32_t kMagic = 0x4A41434B;  // "JACK"
constexpr size_t kServers = 8;
constexpr size_t kFirstServer = 24;    // magic, protocol, size, header and entry lengths
constexpr size_t kServerBytes = 264;   // pid, then the name
constexpr size_t kSegmentBytes = 268;  // index, allocator pid, size, then the name
constexpr size_t kSegmentNameAt = 12;

bool Dead(int32_t pid)
{
    return pid > 0 && ::kill(pid, 0) != 0 && errno == ESRCH;
}

}  // namespace

int main()
{
    const int fd = ::open("/dev/shm/jack-shm-registry", O_RDWR);
    if (fd < 0) return 0;  // no registry yet: nothing to free
    struct stat st {};
    if (::fstat(fd, &st) != 0 || size_t(st.st_size) < kFirstServer + kServers * kServerBytes) {
        ::close(fd);
        return 0;
    }
    void* map = ::mmap(nullptr, size_t(st.st_size), PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    ::close(fd);
    if (map == MAP_FAILED) return 0;
    auto* bytes = static_cast<uint8_t*>(map);
    uint32_t magic = 0, totalBytes = 0, headerBytes = 0, segmentBytes = 0;
    std::memcpy(&magic, bytes, 4);
    std::memcpy(&totalBytes, bytes + 12, 4);
    std::memcpy(&headerBytes, bytes + 16, 4);
    std::memcpy(&segmentBytes, bytes + 20, 4);
    int servers = 0, segments = 0;
    if (magic == kMagic && headerBytes == kFirstServer + kServers * kServerBytes && segmentBytes == kSegmentBytes &&
        totalBytes <= size_t(st.st_size)) {
        for (size_t i = 0; i < kServers; ++i) {
            uint8_t* server = bytes + kFirstServer + i * kServerBytes;
            int32_t pid = 0;
            std::memcpy(&pid, server, 4);
            if (!Dead(pid)) continue;
            std::memset(server, 0, kServerBytes);
            ++servers;
        }
        for (size_t at = headerBytes; at + kSegmentBytes <= totalBytes; at += kSegmentBytes) {
            uint8_t* segment = bytes + at;
            int32_t pid = 0;
            std::memcpy(&pid, segment + 4, 4);
            if (!Dead(pid)) continue;
            char name[kSegmentBytes - kSegmentNameAt + 1] = {};
            std::memcpy(name, segment + kSegmentNameAt, kSegmentBytes - kSegmentNameAt);
            if (name[0] == '/' && std::strncmp(name, "/jack-", 6) == 0) ::shm_unlink(name);
            std::memset(segment + 4, 0, kSegmentBytes - 4);  // the index stays
            ++segments;
        }
    }
    ::munmap(map, size_t(st.st_size));
    if (servers || segments)
        std::printf("jack_registry_reclaim: freed %d place(s) and %d segment(s) of JACK servers that had died\n",
                    servers, segments);
    return 0;
}
