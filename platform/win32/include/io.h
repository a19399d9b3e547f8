#pragma once

// The C runtime's low-level descriptor calls under their Windows names.

#include <cstdio>
#include <unistd.h>

inline int _dup2(int fd1, int fd2)
{
    return ::dup2(fd1, fd2) < 0 ? -1 : 0;
}

inline int _fileno(FILE *stream)
{
    return ::fileno(stream);
}
