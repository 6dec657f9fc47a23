/* The check of the C test hosts: a failed condition is reported with its
 * place and counted; the host exits non-zero when any failed. ErrorText
 * reads an instance's error list. */
#ifndef VELMORA_TESTS_HOSTCHECK_H
#define VELMORA_TESTS_HOSTCHECK_H

#include <stdio.h>
#include <stdlib.h>

#include "velmora.h"

static int failures = 0;

#define CHECK(cond)                                                            \
  do {                                                                         \
    if (!(cond)) {                                                             \
      fprintf(stderr, "%s:%d: check failed: %s\n", __FILE__, __LINE__, #cond); \
      ++failures;                                                              \
    }                                                                          \
  } while (0)

/* The instance's error list as a zero-terminated text; the caller frees it. */
static inline char* ErrorText(VlInstance* vl)
{
  const int32_t size = GetErrors(vl, NULL);
  char* text = calloc((size_t)size + 1, 1);
  if (text) GetErrors(vl, text);
  return text;
}

#endif
