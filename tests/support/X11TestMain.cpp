#include "tests/support/ProcessState.h"
#include "tests/support/TestEnvironment.h"

#include <QApplication>

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <string>

#include <fcntl.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// A private X server for the tests that need a real one (the clipboard between programs): Xvfb picks a free display
// and writes its number to a pipe once it accepts clients. It goes with this process, also when a test crashes.
class PrivateXServer
{
public:
    // Starts Xvfb; false (with the reason on stderr) when it does not come up.
    bool start()
    {
        int fds[2];
        if (pipe2(fds, O_CLOEXEC) != 0) {
            std::perror("pipe");
            return false;
        }
        const pid_t parent = getpid();
        m_pid = fork();
        if (m_pid < 0) {
            std::perror("fork");
            return false;
        }
        if (m_pid == 0) {
            prctl(PR_SET_PDEATHSIG, SIGTERM);
            if (getppid() != parent)
                _exit(127);
            close(fds[0]);
            // The write end must survive exec: a copy of it without close-on-exec.
            const int displayFd = dup(fds[1]);
            const std::string fd = std::to_string(displayFd);
            execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-nolisten", "tcp", "-screen", "0", "1024x768x24",
                static_cast<char*>(nullptr));
            std::fprintf(stderr, "cannot start Xvfb: %s\n", std::strerror(errno));
            _exit(127);
        }
        close(fds[1]);
        std::string display;
        char c = 0;
        ssize_t n = 0;
        while ((n = read(fds[0], &c, 1)) == 1 && c != '\n')
            display += c;
        close(fds[0]);
        if (display.empty()) {
            std::fprintf(stderr, "Xvfb did not start\n");
            return false;
        }
        m_display = ":" + display;
        return true;
    }

    ~PrivateXServer()
    {
        if (m_pid > 0) {
            kill(m_pid, SIGTERM);
            int status = 0;
            while (waitpid(m_pid, &status, 0) < 0 && errno == EINTR) { }
        }
    }

    const std::string& display() const { return m_display; }

private:
    pid_t m_pid = -1;
    std::string m_display;
};

bool onlyListing(int argc, char** argv)
{
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--gtest_list_tests") == 0)
            return true;
    }
    return false;
}

} // namespace

int main(int argc, char** argv)
{
    testsupport::TestEnvironment environment;
    // Listing the tests needs no display.
    if (onlyListing(argc, argv)) {
        ::testing::InitGoogleTest(&argc, argv);
        return RUN_ALL_TESTS();
    }
    PrivateXServer server;
    if (!server.start())
        return 1;
    qputenv("DISPLAY", QByteArray::fromStdString(server.display()));
    qputenv("QT_QPA_PLATFORM", "xcb");
    int result = 0;
    {
        QApplication app(argc, argv);
        ::testing::InitGoogleTest(&argc, argv);
        testsupport::ProcessState::install(environment.root());
        result = RUN_ALL_TESTS();
    }
    return result;
}
