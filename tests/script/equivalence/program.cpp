// A script whose printed lines exercise loops, recursion, a switch with a range, arrays, strings
// and exceptions. Functions come first, and the unnamed block at the end runs them using the
// shared variables above.
int i, j, s;
bool prime;
string t;
int a[10];

int Fib(int n)
{
  if (n < 2) return n; else return Fib(n - 1) + Fib(n - 2);
}

string Kind(int n)
{
  switch (n)
  {
    case 0: return "zero";
    case 1..9: return "small";
    default: return "big";
  }
}

void FirstOver(int limit)
{
  int k = 0;
  while (true)
  {
    // With a limit of 30, k goes 7, 14, 21, 28, 35 and 35 is printed.
    k = k + 7;
    if (k > limit)
    {
      Print(k);
      exit;
    }
  }
}

{
  s = 0;
  for (i = 2; i < 100; i++)
  {
    prime = true;
    for (j = 2; j < i; j++)
      if (i % j == 0)
      {
        prime = false;
        break;
      }
    if (prime) s = s + i;
  }
  Print(s);
  Print(Fib(20));
  t = "";
  for (i = 1; i <= 5; i++) t = t + IntToStr(i);
  Print(t);
  for (i = 0; i < 10; i++) a[i] = i * i;
  s = 0;
  for (i = 0; i < 10; i++) s += a[i];
  Print(s);
  Print(Kind(0) + "," + Kind(5) + "," + Kind(50));
  s = 0;
  i = 0;
  do
  {
    i++;
    if (i % 2 == 0) continue;
    s = s + i;
  } while (i < 10);
  Print(s);
  try
  {
    RaiseError("boom");
    Print("not reached");
  }
  except
  {
    Print("caught " + ExceptionMessage);
  }
  try { s = 1; } finally { Print("finally"); }
  FirstOver(30);
  s = 0;
  // Counting down makes the order matter: 10, 29, 66 and so on to 9217.
  for (i = 10; i >= 1; i--) s = s * 2 + i;
  Print(s);
}
