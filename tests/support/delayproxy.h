#pragma once
// A small TCP proxy on loopback in front of a server's unix socket that
// holds every piece of data for a fixed time in each direction: a slow link
// of a known delay, through which a routine's round trips can be counted
// (its time over twice the delay).

#include <QByteArray>
#include <QString>

#include <atomic>
#include <chrono>
#include <cstring>
#include <deque>
#include <thread>
#include <utility>
#include <vector>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace testing {

class DelayProxy {
public:
    // Listens on 127.0.0.1 (a free port) and passes each connection on to
    // the unix socket at socketPath, delayMs late in each direction.
    DelayProxy(const QString &socketPath, int delayMs) : m_target(socketPath.toLocal8Bit()), m_delayMs(delayMs)
    {
        m_listener = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        address.sin_port = 0;
        socklen_t length = sizeof address;
        if (m_listener < 0 || ::bind(m_listener, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0
            || ::listen(m_listener, 16) != 0
            || ::getsockname(m_listener, reinterpret_cast<sockaddr *>(&address), &length) != 0)
            return;
        m_port = ntohs(address.sin_port);
        m_accepting = std::thread([this] { accept(); });
    }
    ~DelayProxy()
    {
        m_stop = true;
        if (m_accepting.joinable())
            m_accepting.join();
        for (std::thread &t : m_links)
            t.join();
        if (m_listener >= 0)
            ::close(m_listener);
    }
    DelayProxy(const DelayProxy &) = delete;
    DelayProxy &operator=(const DelayProxy &) = delete;

    // The port it listens on; 0 when it could not listen.
    int port() const { return m_port; }

private:
    using Clock = std::chrono::steady_clock;
    struct Held {
        Clock::time_point due;
        QByteArray data;
    };

    void accept()
    {
        while (!m_stop) {
            pollfd fd{m_listener, POLLIN, 0};
            if (::poll(&fd, 1, 50) <= 0)
                continue;
            const int client = ::accept(m_listener, nullptr, nullptr);
            if (client < 0)
                continue;
            const int one = 1;
            ::setsockopt(client, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
            const int server = ::socket(AF_UNIX, SOCK_STREAM, 0);
            sockaddr_un target{};
            target.sun_family = AF_UNIX;
            std::strncpy(target.sun_path, m_target.constData(), sizeof target.sun_path - 1);
            if (server < 0 || ::connect(server, reinterpret_cast<sockaddr *>(&target), sizeof target) != 0) {
                ::close(client);
                if (server >= 0)
                    ::close(server);
                continue;
            }
            m_links.emplace_back([this, client, server] { pass(client, server); });
        }
    }

    // Moves data both ways until either side closes, each piece delayMs late.
    void pass(int client, int server)
    {
        const int ends[2] = {client, server};
        std::deque<Held> held[2]; // held[i]: read from ends[i], to be written to the other end
        bool open = true;
        char buffer[65536];
        while (open && !m_stop) {
            const Clock::time_point now = Clock::now();
            int wait = 50;
            for (auto &queue : held)
                if (!queue.empty())
                    wait = std::min<int>(
                        wait, int(std::max<qint64>(0, std::chrono::duration_cast<std::chrono::milliseconds>(
                                                         queue.front().due - now)
                                                         .count())));
            pollfd fds[2] = {{client, POLLIN, 0}, {server, POLLIN, 0}};
            ::poll(fds, 2, wait);
            for (int i = 0; i < 2; ++i) {
                if (!(fds[i].revents & (POLLIN | POLLHUP | POLLERR)))
                    continue;
                const ssize_t got = ::read(ends[i], buffer, sizeof buffer);
                if (got <= 0) {
                    open = false;
                    break;
                }
                held[i].push_back({Clock::now() + std::chrono::milliseconds(m_delayMs), QByteArray(buffer, int(got))});
            }
            for (int i = 0; i < 2 && open; ++i)
                while (!held[i].empty() && held[i].front().due <= Clock::now()) {
                    const QByteArray &data = held[i].front().data;
                    for (qsizetype done = 0; done < data.size();) {
                        const ssize_t put = ::write(ends[1 - i], data.constData() + done, size_t(data.size() - done));
                        if (put <= 0) {
                            open = false;
                            break;
                        }
                        done += put;
                    }
                    held[i].pop_front();
                }
        }
        ::close(client);
        ::close(server);
    }

    QByteArray m_target;
    int m_delayMs;
    int m_listener = -1;
    int m_port = 0;
    std::atomic<bool> m_stop{false};
    std::thread m_accepting;
    std::vector<std::thread> m_links;
};

} // namespace testing
