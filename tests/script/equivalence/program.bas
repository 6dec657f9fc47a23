dim i, j, s, prime, t
dim a[10]

function Fib(n)
  if n < 2 then return n
  return Fib(n - 1) + Fib(n - 2)
end function

function Kind(n)
  select case n
  case 0: return "zero"
  case 1..9: return "small"
  case else: return "big"
  end select
end function

sub FirstOver(limit)
  dim k
  k = 0
  while true
    k = k + 7
    if k > limit then
      Print(k)
      exit
    end if
  wend
end sub

s = 0
for i = 2 to 99
  prime = true
  for j = 2 to i - 1
    if i mod j = 0 then
      prime = false
      break
    end if
  next
  if prime then s = s + i
next
Print(s)
Print(Fib(20))
t = ""
for i = 1 to 5
  t = t & i
next
Print(t)
for i = 0 to 9
  a[i] = i * i
next
s = 0
for i = 0 to 9
  s = s + a[i]
next
Print(s)
Print(Kind(0) & "," & Kind(5) & "," & Kind(50))
s = 0
i = 0
do
  i = i + 1
  if i mod 2 = 0 then continue
  s = s + i
loop until i >= 10
Print(s)
try
  RaiseError("boom")
  Print("not reached")
catch
  Print("caught " & ExceptionMessage)
end try
try
  s = 1
finally
  Print("finally")
end try
FirstOver(30)
s = 0
for i = 10 to 1 step -1
  s = s * 2 + i
next
Print(s)
