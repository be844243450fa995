// The seam between libvorn and the operating system: device files, image files and threads.
//
// Each function has the contract of the POSIX call of the same name, and on a phone is nothing but
// that call. A host puts its simulated devices behind it.
#pragma once

#include <pthread.h>
#include <sys/types.h>

#include <cstddef>
#include <cstdio>

#pragma GCC visibility push(default)

namespace sys {

int open(const char* path, int flags);
int close(int fd);
int ioctl(int fd, unsigned long request, void* argument);
void* mmap(void* address, size_t length, int protection, int flags, int fd, off_t offset);
int munmap(void* address, size_t length);

FILE* fopen(const char* path, const char* mode);
size_t fwrite(const void* data, size_t itemSize, size_t itemCount, FILE* file);
int fflush(FILE* file);
int fsync(int fd);
int fclose(FILE* file);

int pthread_attr_init(pthread_attr_t* attributes);
int pthread_attr_setdetachstate(pthread_attr_t* attributes, int state);
int pthread_attr_destroy(pthread_attr_t* attributes);
int pthread_create(pthread_t* thread, const pthread_attr_t* attributes, void* (*body)(void*),
                   void* argument);
int pthread_join(pthread_t thread, void** result);

} // namespace sys

#pragma GCC visibility pop
