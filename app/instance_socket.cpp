// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/instance_socket.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <utility>
#include <vector>

namespace korvanel::app {
namespace {

using Clock = std::chrono::steady_clock;

constexpr char kHello[] = "korvanel-open\n";
// Leaves out the literal's closing NUL: 15 bytes in the array, 14 sent and compared.
constexpr size_t kHelloSize = sizeof kHello - 1;
constexpr char kTaken = 'k';
// A request is a path: anything longer is no start of ours.
constexpr size_t kMaxRequest = 64 * 1024;
// How long a start that connected may take to send its request.
constexpr auto kRequestPatience = std::chrono::seconds(2);

// Owns one descriptor and closes it on each early return, unless Release has handed it on and left
// -1 behind.
class Fd {
public:
    explicit Fd(int fd) : m_fd(fd) {}
    ~Fd()
    {
        if (m_fd >= 0) close(m_fd);
    }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    int Get() const { return m_fd; }
    int Release() { return std::exchange(m_fd, -1); }

private:
    int m_fd;
};

// False for an empty path or one that leaves no room for the closing NUL, which comes from zeroing
// the address first. On Linux sun_path has 108 bytes, so 107 is the longest path that fits.
bool FillAddress(const std::string& path, sockaddr_un& address)
{
    address = {};
    address.sun_family = AF_UNIX;
    if (path.empty() || path.size() >= sizeof address.sun_path) return false;
    std::memcpy(address.sun_path, path.data(), path.size());
    return true;
}

// Rounded up, so that 0.4 ms left waits 1 ms; rounded down it would be 0, and callers would spin
// until the deadline. A deadline already past gives 0, which poll takes as a look without waiting,
// and the upper bound keeps the value within an int.
int MillisecondsUntil(Clock::time_point deadline)
{
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
    return static_cast<int>(std::clamp<long long>(left, 0, 60'000));
}

// Waits for events on fd until deadline; false when the deadline came first.
bool WaitFor(int fd, short events, Clock::time_point deadline)
{
    for (;;) {
        pollfd entry{fd, events, 0};
        const int ready = poll(&entry, 1, MillisecondsUntil(deadline));
        if (ready > 0) return true;
        if (ready == 0) return false;
        if (errno != EINTR) return true;  // the next call on fd says what went wrong
    }
}

KnockResult With(KnockResult result, Knock answer)
{
    result.answer = answer;
    return result;
}

}  // namespace

KnockResult HandTo(const std::string& socketPath, const std::string& path, Clock::time_point deadline)
{
    KnockResult result;
    // Read before connecting and returned with every answer: the caller compares it with what the
    // path names later, to tell whether another start has replaced the socket meanwhile.
    result.socket = IdOf(socketPath);
    sockaddr_un address{};
    if (!result.socket || !FillAddress(socketPath, address)) return result;
    Fd socket(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
    if (socket.Get() < 0) return result;
    for (;;) {
        if (connect(socket.Get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0) break;
        if (errno == EINTR) continue;
        if (errno == EAGAIN) {  // it listens but takes no more connections
            if (Clock::now() >= deadline) return With(result, Knock::Silent);
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
            continue;
        }
        return result;  // refused: a socket left behind
    }

    // The hello, the path and one NUL: "/a" makes 14 + 2 + 1 = 17 bytes. An empty path still makes
    // a whole request of 15.
    std::string request = kHello + path;
    request += '\0';
    size_t sent = 0;
    while (sent < request.size()) {
        // May take only part of the request, so sent marks where the next round goes on.
        // MSG_NOSIGNAL turns a closed peer into an EPIPE error instead of a SIGPIPE that would end
        // the program.
        const ssize_t n = send(socket.Get(), request.data() + sent, request.size() - sent, MSG_NOSIGNAL);
        if (n > 0) {
            sent += static_cast<size_t>(n);
        } else if (n < 0 && errno == EAGAIN) {
            if (!WaitFor(socket.Get(), POLLOUT, deadline)) return With(result, Knock::Silent);
        } else if (n < 0 && errno != EINTR) {
            return result;
        }
    }
    for (;;) {
        if (!WaitFor(socket.Get(), POLLIN, deadline)) return With(result, Knock::Silent);
        char answer = 0;
        const ssize_t n = recv(socket.Get(), &answer, 1, 0);
        if (n == 1) return With(result, answer == kTaken ? Knock::Taken : Knock::NoWindow);
        if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
        return result;  // closed unanswered: the window is ending
    }
}

Request::~Request()
{
    close(m_fd);
}

// Peeks before answering, without blocking the UI thread. EAGAIN is the usual good case: the start
// is still connected and has nothing more to say. An end of stream or another error means nobody
// would read the answer.
bool Request::Answer()
{
    char probe = 0;
    const ssize_t n = recv(m_fd, &probe, 1, MSG_PEEK | MSG_DONTWAIT);
    if (n == 0) return false;  // the start closed its end: it gave up
    if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK) return false;
    return send(m_fd, &kTaken, 1, MSG_NOSIGNAL | MSG_DONTWAIT) == 1;
}

std::unique_ptr<Listener> Listener::Start(const std::string& socketPath, Deliver deliver, std::string& why)
{
    sockaddr_un address{};
    if (!FillAddress(socketPath, address)) {
        why = "the path of its socket is too long: " + socketPath;
        return nullptr;
    }
    Fd listening(socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
    // bind fails when the path already exists, so a socket made by someone else is neither
    // replaced nor, on this return, removed.
    if (listening.Get() < 0 ||
        bind(listening.Get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        why = "cannot make the socket " + socketPath + ": " + std::strerror(errno);
        return nullptr;
    }
    Fd wake(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK));
    if (listen(listening.Get(), 16) != 0 || wake.Get() < 0) {
        why = "cannot listen at " + socketPath + ": " + std::strerror(errno);
        unlink(socketPath.c_str());  // made just now by this start
        return nullptr;
    }
    return std::unique_ptr<Listener>(new Listener(listening.Release(), wake.Release(), std::move(deliver)));
}

// The thread starts in the last initializer. m_thread must stay the last member, because Run uses
// the descriptors and m_deliver at once.
Listener::Listener(int listenFd, int wakeFd, Deliver deliver)
    : m_listen(listenFd), m_wake(wakeFd), m_deliver(std::move(deliver)), m_thread([this] { Run(); })
{}

Listener::~Listener()
{
    // Makes m_wake readable, which ends the poll in Run. The join has to come before the closes,
    // or the thread could poll a closed descriptor, or one whose number has been given to
    // something else.
    const uint64_t one = 1;
    [[maybe_unused]] const ssize_t n = write(m_wake, &one, sizeof one);
    m_thread.join();
    close(m_listen);
    close(m_wake);
}

// The listener's thread: accepts starts and reads their requests side by side, so one
// that stalls holds up no other.
void Listener::Run()
{
    struct Pending {
        std::unique_ptr<Fd> fd;
        std::string bytes;
        Clock::time_point until;
    };
    std::vector<Pending> pending;
    std::vector<pollfd> polled;
    for (;;) {
        // Rebuilt each round with wake and listen in front, so polled[2 + i] belongs to
        // pending[i]. The zeroed revents also make a poll cut short by a signal look like a round
        // with no events.
        polled.assign({{m_wake, POLLIN, 0}, {m_listen, POLLIN, 0}});
        Clock::time_point soonest = Clock::time_point::max();
        for (const Pending& p : pending) {
            polled.push_back({p.fd->Get(), POLLIN, 0});
            soonest = std::min(soonest, p.until);
        }
        // With nobody pending it sleeps until woken; otherwise it wakes for the earliest time
        // limit, even if no byte arrives.
        const int timeout = pending.empty() ? -1 : MillisecondsUntil(soonest);
        if (poll(polled.data(), polled.size(), timeout) < 0 && errno != EINTR) return;
        // Looked at before anything else, so ending does not wait for unfinished requests; their
        // descriptors close with the vector.
        if (polled[0].revents != 0) return;

        std::vector<bool> done(pending.size(), false);
        for (size_t i = 0; i < pending.size(); ++i) {
            Pending& p = pending[i];
            // Includes hang-ups and errors, not just POLLIN: recv then reports them and the entry
            // is dropped.
            if (polled[2 + i].revents != 0) {
                char chunk[4096];
                for (;;) {
                    const ssize_t n = recv(p.fd->Get(), chunk, sizeof chunk, 0);
                    if (n > 0) {
                        p.bytes.append(chunk, static_cast<size_t>(n));
                        if (p.bytes.size() > kMaxRequest || p.bytes.find('\0') != std::string::npos) break;
                        continue;
                    }
                    if (n < 0 && errno == EINTR) continue;
                    if (n == 0 || (errno != EAGAIN && errno != EWOULDBLOCK)) done[i] = true;
                    break;
                }
            }
            const size_t end = p.bytes.find('\0');
            if (end != std::string::npos) {
                done[i] = true;
                // Release moves the connection into the Request, which keeps it open for the
                // answer. With a wrong hello the descriptor stays in the entry and closes when
                // that is erased, so the sender sees an end without an answer.
                if (end >= kHelloSize && p.bytes.compare(0, kHelloSize, kHello) == 0)
                    m_deliver(std::make_unique<Request>(p.fd->Release(), p.bytes.substr(kHelloSize, end - kHelloSize)));
            } else if (p.bytes.size() > kMaxRequest || Clock::now() >= p.until) {
                done[i] = true;
            }
        }
        // From the back, so the indices still to come keep matching: with entries 0 and 2 done, 2
        // goes first and 0 is still 0.
        for (size_t i = pending.size(); i-- > 0;)
            if (done[i]) pending.erase(pending.begin() + static_cast<std::ptrdiff_t>(i));

        // New connections are added only now, after the loops that pair pending with polled and
        // done by index.
        if (polled[1].revents & POLLIN) {
            for (;;) {
                const int fd = accept4(m_listen, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
                if (fd < 0) {
                    if (errno == EINTR) continue;
                    // Out of descriptors, say: the connection waits, and this thread
                    // does not spin on it meanwhile.
                    if (errno != EAGAIN && errno != EWOULDBLOCK && errno != ECONNABORTED)
                        std::this_thread::sleep_for(std::chrono::milliseconds(100));
                    break;
                }
                // The limit counts from the accept and is not extended by arriving bytes, so a
                // start sending one byte at a time is dropped too.
                pending.push_back({std::make_unique<Fd>(fd), {}, Clock::now() + kRequestPatience});
            }
        }
    }
}

}  // namespace korvanel::app
