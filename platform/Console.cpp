/*
 * Thin wrappers over the C standard streams; placing the console window does nothing.
 */
#include "platform/Console.h"

#include <cstdio>

namespace platform {

void placeConsoleWindow(int, int, int, int) {}

void makeStdoutLineBuffered()
{
    std::setvbuf(stdout, nullptr, _IOLBF, BUFSIZ);
}

void writeErrorLine(const char* line)
{
    std::fprintf(stderr, "%s\n", line);
    std::fflush(stderr);
}

}  // namespace platform
