/*
 * Packs an include, a macro, initialisers, a reference parameter, loops, a switch, objects and
 * try/finally into one short script.
 */
#include "unit1.cpp"
#define MAX 10
int a, b[3] = 5;
int Add(int x, int &y) { return x + y; }
{
  a = 0x1F;
  a += 2;
  a++;
  if (a == 3 && b != 4) { Add(a, b); } else a = !a;
  for (a = 0; a < MAX; a++) b[a] = "s\x41""t";
  switch (a) { case 1: a = 2; default: a = 3; }
  do a--; while (a > 0);
  TObject o = new TObject();
  delete o;
  try { a = 1; } finally { a = 2; }
}
