#!/usr/bin/env bash
# Reads the calls that the objects of the core's libraries make (their undefined symbols) and
# names every one that reaches the host: a file, folder, device or process call, a thread, the
# terminal, a window, a picture or a compression library. Exits 1 when there is one.
#
#   tests/layers/core_calls.sh LIBRARY.a...
set -euo pipefail
# C calls, by exact name (with or without a glibc version, or the 64-bit twins' suffix).
calls='open|openat|creat|read|readv|pread|preadv|write|writev|pwrite|pwritev|close|lseek'
calls+='|stat|fstat|lstat|fstatat|statx|statfs|fstatfs|statvfs|fstatvfs|__xstat|__fxstat'
calls+='|__lxstat|__fxstatat|opendir|fdopendir|readdir|closedir|rewinddir|scandir|getdents'
calls+='|ioctl|fcntl|dup|dup2|dup3|mmap|munmap|memfd_create|unlink|unlinkat|rename|renameat'
calls+='|mkdir|mkdirat|rmdir|access|faccessat|realpath|readlink|readlinkat|chdir|fchdir|getcwd'
calls+='|fopen|fdopen|freopen|fread|fwrite|fclose|fputs|fputc|fprintf|printf|puts|perror'
calls+='|dlopen|dlsym|dlclose|syscall|poll|ppoll|select|pselect|sleep|usleep|nanosleep'
calls+='|signal|sigaction|kill|raise|fork|vfork|execv|execve|execvp|system|popen|getenv|isatty'
# Whole families, by prefix, and C++ library parts that reach the host.
families='pthread_|sched_|gz|inflate|deflate|png_|SDL_|tgetent|tputs|setupterm|newterm'
cxx='std::filesystem|std::thread|std::condition_variable|std::basic_filebuf'
cxx+='|std::basic_[io]?fstream|std::this_thread'

status=0
for library in "$@"; do
  found=$(nm --undefined-only --demangle --format=just-symbols "$library" 2>/dev/null |
    sed 's/@.*//' | sort -u |
    grep -E "^((${calls})(64)?|(${families}).*|.*(${cxx}).*)$" || true)
  if [ -n "$found" ]; then
    echo "$(basename "$library") calls the host:" >&2
    echo "$found" | sed 's/^/  /' >&2
    status=1
  fi
done
exit $status
