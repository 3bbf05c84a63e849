#include "platform/LogFile.h"

#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace platform {

namespace {

// Holds back the broken-pipe signal of this thread while it lives. One the
// write raises is taken away unseen; one that was already waiting stays.
class PipeSignalHeld {
public:
    PipeSignalHeld()
    {
        sigemptyset(&pipeOnly_);
        sigaddset(&pipeOnly_, SIGPIPE);
        sigset_t pending;
        sigpending(&pending);
        waitingBefore_ = sigismember(&pending, SIGPIPE) == 1;
        pthread_sigmask(SIG_BLOCK, &pipeOnly_, &previous_);
    }
    ~PipeSignalHeld() { pthread_sigmask(SIG_SETMASK, &previous_, nullptr); }
    PipeSignalHeld(const PipeSignalHeld&) = delete;
    PipeSignalHeld& operator=(const PipeSignalHeld&) = delete;

    void takeRaised()
    {
        if (waitingBefore_) return;
        const timespec noWait{};
        while (sigtimedwait(&pipeOnly_, nullptr, &noWait) < 0 && errno == EINTR) {
        }
    }

private:
    sigset_t pipeOnly_;
    sigset_t previous_;
    bool waitingBefore_ = false;
};

}  // namespace

LogFile::~LogFile()
{
    close();
}

// Opened without waiting: a named pipe without a reader would otherwise
// hold the open until one comes.
bool LogFile::open(const char* path)
{
    close();
    handle_ = ::open(path, O_WRONLY | O_APPEND | O_CREAT | O_NOCTTY | O_CLOEXEC | O_NONBLOCK, 0666);
    if (handle_ < 0) {
        std::snprintf(failure_, sizeof failure_, "%s", std::strerror(errno));
        return false;
    }
    struct stat status {};
    pipe_ = ::fstat(handle_, &status) == 0 && S_ISFIFO(status.st_mode);
    // A pipe stays non-blocking, so that a full one misses a line rather
    // than stalling the program; anything else is written as usual.
    if (!pipe_) ::fcntl(handle_, F_SETFL, ::fcntl(handle_, F_GETFL) & ~O_NONBLOCK);
    failure_[0] = '\0';
    return true;
}

void LogFile::close()
{
    if (handle_ >= 0) ::close(handle_);
    handle_ = -1;
    pipe_ = false;
}

bool LogFile::writeLine(const char* text, size_t length)
{
    if (handle_ < 0) return false;
    if (!pipe_) return writeAll(text, length);
    PipeSignalHeld held;
    const bool written = writeAll(text, length);
    if (!written && errno == EPIPE) held.takeRaised();
    return written;
}

// Text and newline in one write, so that a line up to the pipe's atomic
// size reaches a pipe whole or not at all.
bool LogFile::writeAll(const char* text, size_t length)
{
    char newline = '\n';
    iovec parts[2] = {{const_cast<char*>(text), length}, {&newline, 1}};
    iovec* next = parts;
    int count = 2;
    while (count > 0) {
        const ssize_t step = ::writev(handle_, next, count);
        if (step < 0 && errno == EINTR) continue;
        if (step <= 0) return false;
        size_t done = static_cast<size_t>(step);
        while (count > 0 && done >= next->iov_len) {
            done -= next->iov_len;
            ++next;
            --count;
        }
        if (count > 0) {
            next->iov_base = static_cast<char*>(next->iov_base) + done;
            next->iov_len -= done;
        }
    }
    return true;
}

bool LogFile::removeIfRegular(const char* path)
{
    struct stat target {};
    if (::stat(path, &target) == 0) {
        if (!S_ISREG(target.st_mode)) return false;
    } else {
        // A link leading nowhere goes too: a file created through it would
        // appear wherever it points.
        struct stat own {};
        if (::lstat(path, &own) != 0 || !S_ISLNK(own.st_mode)) return false;
    }
    return ::unlink(path) == 0;
}

}  // namespace platform
