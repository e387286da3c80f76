// SPDX-License-Identifier: GPL-3.0-or-later
#include "document/memory_room.h"

#include <sys/mman.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <new>
#include <sstream>
#include <string>
#include <vector>

namespace korvanel {
namespace {

// The first number in the file at path (false when there is none: "max", missing, ...).
bool ReadNumber(const std::string& path, uint64_t& value)
{
    std::ifstream in(path);
    return static_cast<bool>(in >> value);
}

// Use above the limit gives 0 instead of wrapping round: limit 100 with 120 used is no room, not a
// huge one.
size_t Less(uint64_t limit, uint64_t used)
{
    return limit > used ? size_t(limit - used) : 0;
}

// A room less bytes already taken of it; SIZE_MAX (no limit) stays.
size_t Without(size_t room, size_t bytes)
{
    return room == SIZE_MAX ? room : Less(room, bytes);
}

// SIZE_MAX stands for "no limit known", also when the use cannot be read. The first number in
// statm counts pages, so it is multiplied by the page size before it is taken off the limit.
size_t AddressSpaceRoom()
{
    struct rlimit limit {};
    if (::getrlimit(RLIMIT_AS, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) return SIZE_MAX;
    uint64_t pages = 0;
    if (!ReadNumber("/proc/self/statm", pages)) return SIZE_MAX;
    return Less(limit.rlim_cur, pages * uint64_t(::sysconf(_SC_PAGESIZE)));
}

size_t SystemRoom()
{
    std::ifstream in("/proc/meminfo");
    std::string key;
    uint64_t kib = 0, available = 0, swap = 0;
    bool found = false;
    while (in >> key >> kib) {
        if (key == "MemAvailable:") {
            available = kib;
            found = true;
        } else if (key == "SwapFree:") {
            swap = kib;
        }
        // Drops the rest of the line, the "kB" unit included. Otherwise the unit would be read as
        // the next key, the label after it would fail as a number, and the loop would end early.
        in.ignore(64, '\n');
    }
    // Without a MemAvailable line the room counts as unlimited, even if free swap was found.
    return found ? size_t((available + swap) * 1024) : SIZE_MAX;
}

struct Mount {
    std::string point;
    std::string root;  // the part of the hierarchy mounted there (a container's own group)
    bool v2 = false;
};

// Where the control group hierarchies that limit memory are mounted.
std::vector<Mount> MemoryMounts()
{
    std::vector<Mount> mounts;
    std::ifstream in("/proc/self/mountinfo");
    std::string line;
    while (std::getline(in, line)) {
        // The number of fields before " - " varies from line to line, so each side is parsed from
        // its own start.
        const size_t dash = line.find(" - ");
        if (dash == std::string::npos) continue;
        std::istringstream before(line.substr(0, dash)), after(line.substr(dash + 3));
        std::string id, parent, device, root, point, type, source, options;
        before >> id >> parent >> device >> root >> point;
        after >> type >> source >> options;
        if (type == "cgroup2") mounts.push_back({point, root, true});
        if (type == "cgroup" && ("," + options + ",").find(",memory,") != std::string::npos)
            mounts.push_back({point, root, false});
    }
    return mounts;
}

// The file cache a group's use counts (the pages of a file just read, say), which the
// system takes back before it ends a process: the "file" line of v2's memory.stat, v1's
// "total_cache".
uint64_t CachedBytes(const std::string& stat, const char* key)
{
    std::ifstream in(stat);
    std::string name;
    uint64_t value = 0;
    // A missing file or key gives 0, and the group's use then counts in full.
    while (in >> name >> value)
        if (name == key) return value;
    return 0;
}

// The group's room and every parent's, up to the mount's root.
size_t GroupRoom(const Mount& mount, std::string group)
{
    // Group paths start at the hierarchy's root, folders at the mount point. With root "/box", the
    // group "/box/a" becomes "/a", and "/box" itself becomes empty, then "/".
    if (mount.root != "/" && group.rfind(mount.root, 0) == 0) group = group.substr(mount.root.size());
    if (group.empty()) group = "/";
    size_t room = SIZE_MAX;
    for (;;) {
        const std::string folder = mount.point + (group == "/" ? "" : group);
        uint64_t limit = 0, used = 0;
        const bool limited =
            mount.v2 ? ReadNumber(folder + "/memory.max", limit) && ReadNumber(folder + "/memory.current", used)
                     : ReadNumber(folder + "/memory.limit_in_bytes", limit) &&
                           ReadNumber(folder + "/memory.usage_in_bytes", used);
        if (limited && limit < (uint64_t(1) << 62)) {  // v1 writes "no limit" as a huge number
            const uint64_t cached = CachedBytes(folder + "/memory.stat", mount.v2 ? "file" : "total_cache");
            // The inner min keeps the subtraction from wrapping, as the two figures are read at
            // different moments. Limit 1000, used 700 and cached 200 leave 500.
            room = std::min(room, Less(limit, used - std::min(used, cached)));
        }
        if (group.empty() || group == "/") return room;
        const size_t slash = group.rfind('/');
        // Climbs one level: "/a/b", then "/a", then "/", whose own limit is still read before the
        // loop returns.
        group = slash == 0 ? "/" : group.substr(0, slash);
    }
}

size_t ControlGroupRoom()
{
    const std::vector<Mount> mounts = MemoryMounts();
    if (mounts.empty()) return SIZE_MAX;
    size_t room = SIZE_MAX;
    std::ifstream in("/proc/self/cgroup");
    std::string line;
    while (std::getline(in, line)) {
        // "0::/path" (v2) or "4:memory:/path" (v1).
        const size_t first = line.find(':');
        const size_t second = line.find(':', first + 1);
        if (first == std::string::npos || second == std::string::npos) continue;
        const std::string controllers = line.substr(first + 1, second - first - 1);
        const std::string group = line.substr(second + 1);
        const bool v2 = controllers.empty();
        const bool memory = ("," + controllers + ",").find(",memory,") != std::string::npos;
        if (!v2 && !memory) continue;
        // A group path is valid only in its own hierarchy, so versions must match. Where both
        // kinds are mounted, the tightest limit wins.
        for (const Mount& mount : mounts)
            if (mount.v2 == v2) room = std::min(room, GroupRoom(mount, group));
    }
    return room;
}

}  // namespace

Room MemoryRoom()
{
    return {AddressSpaceRoom(), std::min(SystemRoom(), ControlGroupRoom())};
}

bool CanMapNow(size_t bytes) noexcept
{
    // mmap refuses a length of zero, though nothing needs mapping then.
    if (bytes == 0) return true;
    void* const block = ::mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (block == MAP_FAILED) return false;
    ::munmap(block, bytes);
    return true;
}

// Grants up to wanted bytes, or throws std::bad_alloc when fewer than needed can be had. Small
// claims are only added up; the one that brings the sum to kAskFrom measures the room, once, and
// from then on grants are deducted from m_left.
size_t MemoryBudget::Claim(size_t wanted, size_t needed, bool estimate)
{
    std::lock_guard lock(m_mutex);
    if (!m_asked) {
        if (m_claimed + wanted < kAskFrom) {
            m_claimed += wanted;
            return wanted;
        }
        Room room = MemoryRoom();
        if (m_dry) room = {Without(room.addressSpace, m_claimed), Without(room.memory, m_claimed)};
        // An eighth is held back: a room of 800 MiB leaves 700 to grant.
        m_left = {room.addressSpace - room.addressSpace / 8, room.memory - room.memory / 8};
        m_asked = true;
    }
    // An estimate may take at most a quarter of the address space left, but still all of the
    // memory.
    const size_t space = estimate ? m_left.addressSpace / 4 : m_left.addressSpace;
    const size_t granted = std::min({wanted, space, m_left.memory});
    // Thrown before anything is deducted, so a refused claim leaves the balance as it was.
    if (granted < needed) throw std::bad_alloc();
    m_left.addressSpace -= granted;
    m_left.memory -= granted;
    return granted;
}

void MemoryBudget::Return(size_t bytes)
{
    std::lock_guard lock(m_mutex);
    if (!m_asked) {
        m_claimed -= std::min(bytes, m_claimed);
        return;
    }
    // Adding stops at SIZE_MAX, as a wrapped sum would turn a nearly unlimited balance into a tiny
    // one.
    for (size_t* left : {&m_left.addressSpace, &m_left.memory})
        *left = bytes > SIZE_MAX - *left ? SIZE_MAX : *left + bytes;
}

}  // namespace korvanel
