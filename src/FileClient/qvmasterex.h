/*
 * qvmasterex: the public C interface of the QV file-transfer master library.
 *
 * This header is the library's contract with its hosts. Functions keep their
 * names, arguments and results once published; a changed meaning gets a new
 * name. No C++ exception ever leaves a function of this interface.
 */
#ifndef QVMASTEREX_H
#define QVMASTEREX_H

#include <stdbool.h>
#include <stdint.h>

#if defined(__GNUC__)
#define QVMASTEREX_API __attribute__((visibility("default")))
#else
#define QVMASTEREX_API
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* The version of this interface: always 2. Needs no handle. */
QVMASTEREX_API int qv_master_v2_version(void);

/* The smallest datagram size limit (bytes, header included) a host should
   propose to the library or to a controller: always 43. Needs no handle. */
QVMASTEREX_API uint32_t qv_master_v2_get_min_io_size_limit(void);

/* Always false, whatever a library object's compression switch is: a host
   learns the switch from the previous value that setting it returns. Needs
   no handle. */
QVMASTEREX_API bool qv_master_v2_is_compression_enabled(void);

#ifdef __cplusplus
}
#endif

#endif
