// Connection strings ("Name=Value;Name=Value", the form named connections
// and database objects keep) and their secrets: a password in a connection
// string is shown masked, and kept in the user's protected store, the
// string holding only the store's reference in its place.
#pragma once

#include <QList>
#include <QString>

namespace velmora {

class TProtectedStore;

struct TvlxConnectionPart {
  QString Name;
  QString Value;
};

// The "Name=Value" parts in order, read as TConnectionString reads them
// but with braces no quotes: a value in double or single quotes may hold
// ";" (a doubled quote stands for itself). White space around names and
// unquoted values is dropped, empty parts skipped; a part without "=" has
// an empty value.
QList<TvlxConnectionPart> vlxParseConnectionString(const QString& Text);
// The parts joined by ";"; a value that holds ";", a quote or leading or
// trailing blanks is written in double quotes.
QString vlxJoinConnectionString(const QList<TvlxConnectionPart>& Parts);
// The value of the first part of that name (without regard to case).
QString vlxConnectionValue(const QList<TvlxConnectionPart>& Parts, const QString& Name);
// "Password" and "PWD", without regard to case.
bool vlxIsPasswordPart(const QString& Name);

// What a masked password shows: "****".
QString vlxConnectionMask();
// Passwords at any level of the text (a value that is a connection string
// itself, such as "Extended Properties", is a level; see
// platform/data/ConnectionString.h).
// The text to show: every non-empty password is masked.
QString vlxMaskConnectionString(const QString& Text);
// The text to store: each password in the protected store, a reference in
// its place. References already there stay.
QString vlxProtectConnectionString(const QString& Text, TProtectedStore& Store);
// The text to connect with: each reference replaced by its secret as it was
// written (an unknown reference stays).
QString vlxRevealConnectionString(const QString& Text);
// Removes the store entries the string's references name.
void vlxForgetConnectionString(const QString& Text, TProtectedStore& Store);

}  // namespace velmora
