Dim u
