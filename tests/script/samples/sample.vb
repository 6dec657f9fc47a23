Imports "u.vb"
Dim a As Integer, s = "x""y"
Sub Foo(ByRef x, y)
  x = y & "z" ' comment after code
End Sub
Function Bar(n)
  Return n \ 2
End Function
If a > 1 Then
  a = 2
ElseIf a = 1 Then
  a = 3
Else
  a = 4
End If
For a = 1 To 10 Step 2
  Foo(a, _
    3)
Next
Select Case a
  Case 1: a = 2
  Case Else: a = 3
End Select
Do
  a = a - 1
Loop Until a = 0
' whole-line comment
rem another whole-line comment
Try
  a = 1
Catch
  a = 2
End Try
