#pragma once
// What an update remembers between the client, the updater and the next start.
//
// The hand-off. "zrup.ini" names the new file only; before it starts the updater, the client also
// writes the program it replaces and the version it checked into the updater's own settings store
// (organisation "CKELDApp", application "Zrrn", group "HANDOFF": PROGRAM, VERSION). The updater
// installs nothing that these do not name. Once the updater has started the new program, that
// program gives its sign there (CAME_UP: its version) as soon as it has built its main window.
//
// The client's record, in its own settings (group "SETTING"):
//   UPDATE_FAILED_VERSION  a version that did not come up on this PC: not fetched again while the
//                          database names it
//   UPDATE_ATTEMPTS        "V:T T …": the version last tried and when each try (a run of the update
//                          dialog, downloads and all) began (seconds since 1970)
//   UPDATE_TOLD            the version the clerk was told that this PC runs an older version for
#include <QList>
#include <QSettings>
#include <QString>
#include <array>
#include <memory>
#include <optional>

namespace keld::update {

inline constexpr auto kHandOffStore = "Zrrn";

struct HandOff
{
    QString program; // the running program's full path, native separators
    int version = 0; // the version whose file the client downloaded and checked
    friend bool operator==(const HandOff&, const HandOff&) = default;
};

// The hand-off store: the updater's settings, whoever opens it.
std::unique_ptr<QSettings> OpenHandOffStore();
// False when the store did not take it (the update must not go on then).
bool WriteHandOff(const HandOff& handOff);
std::optional<HandOff> ReadHandOff();
// Removes the hand-off and any sign; with `only`, when the hand-off is still that one.
void ClearHandOff(const std::optional<HandOff>& only = std::nullopt);

// Whether two paths name the same program as the system compares them (without case on Windows).
bool SamePath(const QString& a, const QString& b);

// The sign of a program the updater waits for. Given when program and version are the hand-off's
// (paths compared as the system does: without case on Windows); returns whether it was given.
bool GiveCameUpSign(const QString& program, int version);
bool CameUp(int version);
void ClearCameUp();

// At most this many tries of one version in any hour; before the nth of them (counting from 0) at
// least kGapBeforeAttempt[n] seconds since the one before. A retry at once is allowed, the third
// not before ten minutes.
inline constexpr int kAttemptsPerHour = 3;
inline constexpr std::array<qint64, kAttemptsPerHour> kGapBeforeAttempt{0, 0, 600};

struct UpdateRecord
{
    int failedVersion = 0;
    int attemptsVersion = 0;
    QList<qint64> attempts; // seconds since 1970, oldest first
    int toldVersion = 0;
    friend bool operator==(const UpdateRecord&, const UpdateRecord&) = default;
};

enum class HoldBack
{
    None,   // fetch it
    Failed, // it did not come up on this PC
    Spaced, // tried too often, or too recently, already
};

// Reads and writes the record in a store whose current group is the client's "SETTING".
UpdateRecord ReadUpdateRecord(QSettings& settings);
void WriteUpdateRecord(QSettings& settings, const UpdateRecord& record);
// "V:T T …" and back; nothing for a text of another form.
QString FormatAttempts(int version, const QList<qint64>& times);
std::optional<std::pair<int, QList<qint64>>> ParseAttempts(const QString& text);

// The record for a start at which the database names version: what concerns other versions is
// forgotten (the database named another one since), and tries older than an hour. A time in
// the future (the clock was set back) counts as now.
UpdateRecord ForVersion(UpdateRecord record, int version, qint64 now);
// Whether the update to version is to wait; record as ForVersion gives it.
HoldBack ShouldHoldBack(const UpdateRecord& record, int version, qint64 now);
UpdateRecord WithAttempt(UpdateRecord record, int version, qint64 now);

// The client's side, in its own settings. HoldBackUpdate tidies the record for version and says
// whether to hold the update back; RecordAttempt notes one try (false when the store did not take
// it); ForgetUpdates clears the record (the database names this program's own version).
HoldBack HoldBackUpdate(int version);
bool RecordAttempt(int version);
void ForgetUpdates();
// Whether the clerk is to be told now that this PC runs its own version while the database names
// version: once per version. Notes that the clerk is told.
bool TellOnce(int version);
// Notes in the client's settings (application appName) that version did not come up, and whether
// the clerk was told of it already: what the updater records when it puts the old program back.
// (Started again, the old program tells the clerk itself, over its own window.)
void RecordFailure(const QString& appName, int version, bool told);

} // namespace keld::update
