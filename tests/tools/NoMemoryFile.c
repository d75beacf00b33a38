/* Preloaded into a packed runner by the end-to-end tests: memory files cannot be made,
 * as under a kernel or a sandbox that forbids them. */
#define _GNU_SOURCE
#include <errno.h>

int memfd_create(const char* name, unsigned int flags) {
    (void)name;
    (void)flags;
    errno = ENOSYS;
    return -1;
}
