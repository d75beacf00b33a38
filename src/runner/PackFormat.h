/* The layout of a packed runner, shared by the packer and the stub it writes first:
 *
 *   the stub      a small ELF program, ending where its section header table ends
 *   header        8 bytes "QMRPACK1", then the compressed and the original size,
 *                 each 8 bytes little-endian
 *   compressed    the runner's bytes before its resource block, one zlib stream
 *   the rest      the runner's resource block, when it had one, then anything appended
 *
 * Written in C so the stub, which links nothing but the C library and zlib, shares it;
 * the stub cannot take the C++ readers of core/publish, so the few numbers of the ELF
 * header and the pack header it needs are read here. */
#ifndef QMR_PACK_FORMAT_H
#define QMR_PACK_FORMAT_H

#include <stddef.h>
#include <stdint.h>

#define QMR_PACK_MAGIC "QMRPACK1"
enum { QMR_PACK_MAGIC_SIZE = 8, QMR_PACK_HEADER_SIZE = 24, QMR_ELF64_HEADER_SIZE = 64 };

/// The little-endian number of `size` bytes (at most 8) at `bytes`.
static inline uint64_t qmrPackReadLE(const unsigned char* bytes, int size) {
    uint64_t value = 0;
    for (int i = size - 1; i >= 0; --i) value = (value << 8) | bytes[i];
    return value;
}

/// Writes `value` as 8 little-endian bytes at `bytes`.
static inline void qmrPackWriteLE64(unsigned char* bytes, uint64_t value) {
    for (int i = 0; i < 8; ++i) bytes[i] = (unsigned char)(value >> (8 * i));
}

/// True when the first `size` bytes at `header` open a little-endian 64-bit ELF file.
static inline int qmrIsElf64(const unsigned char* header, size_t size) {
    return size >= QMR_ELF64_HEADER_SIZE && header[0] == 0x7f && header[1] == 'E' && header[2] == 'L' &&
           header[3] == 'F' && header[4] == 2 /* ELFCLASS64 */ && header[5] == 1 /* ELFDATA2LSB */;
}

/// Where a 64-bit ELF file whose header is at `header` ends by its own account: after its
/// program or section header table, whichever lies later. The linker writes the section
/// header table last, behind every section, so for the stub this is its size; the packer
/// checks that before it writes a stub. 0 for a header whose tables overflow.
static inline uint64_t qmrElfEnd(const unsigned char* header) {
    const uint64_t phoff = qmrPackReadLE(header + 32, 8), shoff = qmrPackReadLE(header + 40, 8);
    const uint64_t phsize = qmrPackReadLE(header + 54, 2) * qmrPackReadLE(header + 56, 2);
    const uint64_t shsize = qmrPackReadLE(header + 58, 2) * qmrPackReadLE(header + 60, 2);
    if (phoff > UINT64_MAX - phsize || shoff > UINT64_MAX - shsize) return 0;
    uint64_t end = phoff + phsize > shoff + shsize ? phoff + phsize : shoff + shsize;
    return end > (uint64_t)QMR_ELF64_HEADER_SIZE ? end : (uint64_t)QMR_ELF64_HEADER_SIZE;
}

#endif
