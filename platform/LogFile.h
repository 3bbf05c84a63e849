#pragma once

#include <cstddef>

namespace platform {

// The file a program's log lines are appended to, one whole line per write.
// Any kind of file will do: a regular file (created when missing), a device
// or a named pipe that a reader drains. A pipe never holds the program up:
// without a reader the open fails, a full pipe misses the line, and a
// reader that goes away does not end the program. Closed by its destructor.
class LogFile {
public:
    LogFile() = default;
    ~LogFile();
    LogFile(const LogFile&) = delete;
    LogFile& operator=(const LogFile&) = delete;

    // Opens the file at path for appending; false when it cannot be, with
    // failure() saying why.
    bool open(const char* path);
    bool isOpen() const { return handle_ >= 0; }
    void close();
    // The system's reason the last open failed.
    const char* failure() const { return failure_; }

    // Appends the text and a newline in one write; false when the line
    // could not be written whole.
    bool writeLine(const char* text, size_t length);

    // Deletes what the path names when it is a regular file, or a link
    // leading to one or to nothing; anything else of that name (a folder, a
    // device, a named pipe, a link to one of those) is left in place.
    // Whether something was deleted.
    static bool removeIfRegular(const char* path);

private:
    bool writeAll(const char* text, size_t length);

    int handle_ = -1;
    // Writes to a pipe whose reader has gone raise the signal that would
    // end the program; they are made with that signal held back.
    bool pipe_ = false;
    char failure_[128] = "";
};

}  // namespace platform
