/* Opens the designer window on a template through the flat API, the way a
 * host program with a user interface does: velmora_designer_host TEMPLATE.
 * Errors of the load and of the designer are printed. */
#include <stdio.h>
#include <stdlib.h>

#include "velmora.h"

static void PrintErrors(VlInstance* vl, const char* step)
{
  int32_t size = GetErrors(vl, NULL);
  if (size <= 1) return;
  char* text = malloc((size_t)size);
  if (!text) return;
  GetErrors(vl, text);
  fprintf(stderr, "%s:\n%.*s", step, (int)size - 1, text);
  free(text);
}

int main(int argc, char** argv)
{
  if (argc < 2) {
    fprintf(stderr, "usage: %s TEMPLATE\n", argv[0]);
    return 2;
  }
  VlInstance* vl = Init(NULL, 1, 1);
  if (!vl) return 1;
  if (!LoadFromFile(vl, argv[1])) PrintErrors(vl, "loading the template");
  DesignReport(vl, 0, 0);
  PrintErrors(vl, "designing");
  Destroy(vl);
  return 0;
}
