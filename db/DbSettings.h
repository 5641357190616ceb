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
    // DB_CONNECTION or DB_SERVER is set: somebody named the server (the address above may be only
    // the default).
    bool serverGiven = false;

    bool pooling = true; // DB_POOLING: reuse connections through the driver manager's pool
    // Bounds of every wait on the database, in seconds (1 to 600; anything else gives the default).
    int loginTimeout = 5;  // DB_LOGIN_TIMEOUT: a connect, the sign-in to the server included
    int queryTimeout = 30; // DB_QUERY_TIMEOUT: the answer to one call

    // The settings as stored, read again only when the store changed since the last read (a change
    // that another program makes to the settings file is seen within a second).
    static DbSettings Load();
    QString ConnectionString() const;
    // The password as it appears in the connection string, so diagnostics can hide it.
    QString Password() const;

private:
    static DbSettings Read(QString* file);
};

} // namespace keld
