var a = 1, b;
function f(x, &y) { return x * 2; }
if (a >= 1) b = f(a, b); else { b = 0; }
while (a < 10) a++;
for (var i = 0; i < 3; i++) b += i;
with (Memo1) Text = "q";
import "u.js";
