#pragma once
// Where the database is. Each part of the connection string is a setting whose default is the
// production value; DB_CONNECTION, when set, replaces the whole string (the demo and the tests use it).
// A read server (a hot standby, a readable secondary) may take the calls that only read: named by
// DB_READ_SERVER (and DB_READ_PORT) with the other parts of the primary's string, or whole by
// DB_READ_CONNECTION; with neither every call goes to the primary.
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

    QString readConnection; // DB_READ_CONNECTION: the read server's whole connection string
    QString readServer;     // DB_READ_SERVER: the read server's address, beside the primary's other parts
    int readPort = 0;       // DB_READ_PORT: its port (DB_PORT when not set)
    int readMaxLag = 30;    // DB_READ_MAX_LAG: seconds behind the primary at most (1 to 3600)

    // The settings as stored, read again only when the store changed since the last read (a change
    // that another program makes to the settings file is seen within a second).
    static DbSettings Load();
    QString ConnectionString() const;
    // The read server's connection string; empty when there is none. DB_READ_SERVER applies to a
    // string made of the parts; with DB_CONNECTION only DB_READ_CONNECTION names a read server.
    QString ReadConnectionString() const;
    // Asked on every call, so it composes no string.
    bool HasReadServer() const
    {
        return !readConnection.isEmpty() || (!readServer.isEmpty() && connection.isEmpty());
    }
    // The password as it appears in the connection string, so diagnostics can hide it.
    QString Password() const;
    QString ReadPassword() const;

private:
    static DbSettings Read(QString* file);
};

// The value of key in a connection string ("KEY=value;" or "KEY={va;lue};"), as it stands there;
// empty when the string does not name it.
QString ConnectionStringValue(const QString& connection, const QString& key);

} // namespace keld
