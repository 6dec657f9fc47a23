/* A shared library that leaves a marker file (the path in the environment
   variable VELMORA_TEST_MARKER) as soon as anything loads it. The ODBC tests
   check with it that a password never makes a driver load a library. It
   also has the entry point of a SQLite extension, which does nothing. */
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

__attribute__((constructor)) static void velmora_leave_marker(void)
{
  const char* path = getenv("VELMORA_TEST_MARKER");
  if (!path) return;
  const int fd = open(path, O_CREAT | O_WRONLY, 0600);
  if (fd >= 0) close(fd);
}

int sqlite3_extension_init(void* Db, char** Error, const void* Api)
{
  (void)Db;
  (void)Error;
  (void)Api;
  return 0;
}
