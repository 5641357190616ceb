#pragma once
// Where the database is. Each part of the connection string is a setting whose default is the
// production value; DB_CONNECTION, when set, replaces the whole string (the demo and the tests use it).
#include <QString>

namespace keld {

struct DbSettings
{
    QString connection; // DB_CONNECTION: whole connection string, overrides the rest when not empty
    QString driver;     // DB_DRIVER
    QString server;     // DB_SERVER
    int port = 0;       // DB_PORT
    QString portStyle;  // DB_PORT_STYLE: "comma" (SERVER=address,port) or "key" (SERVER=address;PORT=port)
    QString uid;        // DB_UID
    QString pwd;        // DB_PWD
    QString database;   // DB_DATABASE

    static DbSettings Load();
    QString ConnectionString() const;
    // The password as it appears in the connection string, so diagnostics can hide it.
    QString Password() const;
};

} // namespace keld
