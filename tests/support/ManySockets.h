#pragma once
// Sockets opened and held by a test (Linux), connected to nothing: opened after a call's connection,
// they make the connection watchdog's look at the process's sockets go on after it has shut that
// connection down, as in a client with many open files and sockets.
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

namespace keld::test {

class ManySockets
{
public:
    explicit ManySockets(int count)
    {
        for (int i = 0; i < count; ++i)
            m_fds.push_back(::socket(AF_INET, SOCK_STREAM, 0));
    }
    ~ManySockets()
    {
        for (int fd : m_fds)
            if (fd >= 0)
                ::close(fd);
    }
    ManySockets(const ManySockets&) = delete;
    ManySockets& operator=(const ManySockets&) = delete;

private:
    std::vector<int> m_fds;
};

} // namespace keld::test
