/* The check of the C test hosts: a failed condition is reported with its
 * place and counted; the host exits non-zero when any failed. */
#ifndef VELMORA_TESTS_HOSTCHECK_H
#define VELMORA_TESTS_HOSTCHECK_H

#include <stdio.h>

static int failures = 0;

#define CHECK(cond)                                                            \
  do {                                                                         \
    if (!(cond)) {                                                             \
      fprintf(stderr, "%s:%d: check failed: %s\n", __FILE__, __LINE__, #cond); \
      ++failures;                                                              \
    }                                                                          \
  } while (0)

#endif
