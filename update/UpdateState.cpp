/*
 * Keeps the state of an update in two settings stores. The hand-off store passes a program path
 * and version from one process to another and carries the came-up sign back; the sign is given
 * only while a matching hand-off is stored. The client's record is read into an UpdateRecord,
 * changed by functions that take the time as a parameter, and written back whole. HoldBackUpdate,
 * RecordAttempt, TellOnce and RecordFailure wrap these steps around the real store and clock.
 */
#include "update/UpdateState.h"

#include "base/Settings.h"

#include <QDateTime>
#include <algorithm>
#ifdef Q_OS_WIN
#include <windows.h>
#endif

using namespace Qt::StringLiterals;

namespace keld::update {

namespace {

constexpr qint64 kHour = 3600;

const QString kProgram = u"PROGRAM"_s;
const QString kVersion = u"VERSION"_s;
const QString kCameUp = u"CAME_UP"_s;
const QString kFailed = u"UPDATE_FAILED_VERSION"_s;
const QString kAttempts = u"UPDATE_ATTEMPTS"_s;
const QString kTold = u"UPDATE_TOLD"_s;

// setValue may only change QSettings' memory, so a write that fails shows in status() only after
// sync().
bool written(QSettings& s)
{
    s.sync();
    return s.status() == QSettings::NoError;
}

// Whether a hand-off is stored at all, asked without making the store: on Windows opening the
// settings makes their registry key, and a client starting with no update to sign for would leave
// one behind at every start.
bool handOffStored()
{
#ifdef Q_OS_WIN
    HKEY key = nullptr;
    // The path must name the same key that OpenHandOffStore opens, or stored hand-offs go unseen.
    // An open that fails for whatever reason counts as nothing stored.
    if (RegOpenKeyExW(HKEY_CURRENT_USER, L"Software\\CKELDApp\\Zrrn\\HANDOFF", 0, KEY_READ, &key) !=
        ERROR_SUCCESS)
        return false;
    RegCloseKey(key);
#endif
    return true;
}

qint64 now()
{
    return QDateTime::currentSecsSinceEpoch();
}

} // namespace

bool SamePath(const QString& a, const QString& b)
{
#ifdef Q_OS_WIN
    return a.compare(b, Qt::CaseInsensitive) == 0;
#else
    return a == b;
#endif
}

std::unique_ptr<QSettings> OpenHandOffStore()
{
    auto s = std::make_unique<QSettings>(QSettings::NativeFormat, QSettings::UserScope, u"CKELDApp"_s,
                                         QString::fromLatin1(kHandOffStore));
    s->beginGroup(u"HANDOFF"_s);
    return s;
}

bool WriteHandOff(const HandOff& handOff)
{
    const auto s = OpenHandOffStore();
    // A sign left from an earlier run of the same version would make CameUp true before the new
    // program has started.
    s->remove(kCameUp);
    s->setValue(kProgram, handOff.program);
    s->setValue(kVersion, handOff.version);
    return written(*s);
}

std::optional<HandOff> ReadHandOff()
{
    if (!handOffStored())
        return std::nullopt;
    const auto s = OpenHandOffStore();
    HandOff out;
    bool ok = false;
    out.program = s->value(kProgram).toString();
    out.version = s->value(kVersion).toString().toInt(&ok);
    // A missing half, a version that is not a number, and zero or less all count as no hand-off.
    if (out.program.isEmpty() || !ok || out.version <= 0)
        return std::nullopt;
    return out;
}

void ClearHandOff(const std::optional<HandOff>& only)
{
    // An absent hand-off differs from only as well, so in that case nothing is removed, not even a
    // sign.
    if (only && ReadHandOff() != only)
        return;
    const auto s = OpenHandOffStore();
    s->remove(kProgram);
    s->remove(kVersion);
    s->remove(kCameUp);
    s->sync();
}

bool GiveCameUpSign(const QString& program, int version)
{
    const auto handOff = ReadHandOff();
    if (!handOff || handOff->version != version || !SamePath(handOff->program, program))
        return false;
    const auto s = OpenHandOffStore();
    s->setValue(kCameUp, version);
#ifdef Q_OS_WIN
    // The updater starts a new program without the system's error boxes, so that one that cannot
    // load its libraries or crashes ends at once instead of waiting for a click; once up, the
    // program has them back.
    SetErrorMode(0);
#endif
    return written(*s);
}

bool CameUp(int version)
{
    if (!handOffStored())
        return false;
    const auto s = OpenHandOffStore();
    s->sync(); // another process writes it
    bool ok = false;
    // toInt sets ok before the right side of && reads it. A missing sign converts to 0 with ok
    // false, so it does not match even version 0.
    return s->value(kCameUp).toString().toInt(&ok) == version && ok;
}

void ClearCameUp()
{
    const auto s = OpenHandOffStore();
    s->remove(kCameUp);
    s->sync();
}

QString FormatAttempts(int version, const QList<qint64>& times)
{
    QStringList parts;
    for (qint64 t : times)
        parts << QString::number(t);
    return QString::number(version) + u':' + parts.join(u' ');
}

std::optional<std::pair<int, QList<qint64>>> ParseAttempts(const QString& text)
{
    const qsizetype colon = text.indexOf(u':');
    // Rejects a text without a colon and one with nothing before it. "107:" passes and gives
    // version 107 with no times.
    if (colon <= 0)
        return std::nullopt;
    bool ok = false;
    const int version = text.left(colon).toInt(&ok);
    if (!ok)
        return std::nullopt;
    QList<qint64> times;
    for (const QString& part : text.mid(colon + 1).split(u' ', Qt::SkipEmptyParts)) {
        const qint64 t = part.toLongLong(&ok);
        if (!ok)
            return std::nullopt;
        times << t;
    }
    return std::pair{version, times};
}

UpdateRecord ReadUpdateRecord(QSettings& settings)
{
    UpdateRecord r;
    // A missing or unreadable number becomes 0, which stands for "no version" throughout the
    // record.
    r.failedVersion = settings.value(kFailed).toString().toInt();
    r.toldVersion = settings.value(kTold).toString().toInt();
    if (const auto attempts = ParseAttempts(settings.value(kAttempts).toString())) {
        r.attemptsVersion = attempts->first;
        r.attempts = attempts->second;
    }
    return r;
}

void WriteUpdateRecord(QSettings& settings, const UpdateRecord& r)
{
    // Version 0 removes the key instead of storing a zero, so an empty record leaves none of its
    // three keys behind.
    const auto put = [&](const QString& key, int version, const QString& value) {
        if (version)
            settings.setValue(key, value);
        else
            settings.remove(key);
    };
    put(kFailed, r.failedVersion, QString::number(r.failedVersion));
    put(kTold, r.toldVersion, QString::number(r.toldVersion));
    put(kAttempts, r.attempts.isEmpty() ? 0 : r.attemptsVersion,
        FormatAttempts(r.attemptsVersion, r.attempts));
}

UpdateRecord ForVersion(UpdateRecord r, int version, qint64 now)
{
    if (r.failedVersion != version)
        r.failedVersion = 0;
    if (r.toldVersion != version)
        r.toldVersion = 0;
    if (r.attemptsVersion != version)
        r.attempts.clear();
    QList<qint64> recent;
    for (qint64 t : std::as_const(r.attempts)) {
        // With now 10000, the times 6400, 9000 and 12000 become 9000 and 10000: the first is
        // exactly an hour old and drops out, the last is in the future and is pulled back to now.
        t = std::min(t, now);
        if (now - t < kHour)
            recent << t;
    }
    // ShouldHoldBack takes the last entry as the latest try, so the order must hold whatever the
    // stored text contained.
    std::sort(recent.begin(), recent.end());
    r.attempts = recent;
    // Without tries the version goes back to 0, the value a read gives when the key is absent.
    // Otherwise HoldBackUpdate would see a difference and write at every start.
    r.attemptsVersion = recent.isEmpty() ? 0 : version;
    return r;
}

HoldBack ShouldHoldBack(const UpdateRecord& r, int version, qint64 now)
{
    if (r.failedVersion == version)
        return HoldBack::Failed;
    const qsizetype done = r.attemptsVersion == version ? r.attempts.size() : 0;
    // Must come before the lookup below, as it keeps done within the bounds of kGapBeforeAttempt.
    if (done >= kAttemptsPerHour)
        return HoldBack::Spaced;
    // After one try the gap is 0, so a second may follow at once. After two, the last at 9000, the
    // third waits until 9600.
    if (done > 0 && now - r.attempts.last() < kGapBeforeAttempt[size_t(done)])
        return HoldBack::Spaced;
    return HoldBack::None;
}

UpdateRecord WithAttempt(UpdateRecord r, int version, qint64 now)
{
    r = ForVersion(std::move(r), version, now);
    // ForVersion leaves 0 here when no recent try remains, and WriteUpdateRecord would then drop
    // the new one.
    r.attemptsVersion = version;
    r.attempts << now;
    return r;
}

HoldBack HoldBackUpdate(int version)
{
    const auto s = OpenSettings();
    const qint64 at = now();
    const UpdateRecord before = ReadUpdateRecord(*s);
    const UpdateRecord r = ForVersion(before, version, at);
    // Saving the tidied record also fixes a future time at the present moment. Left in the store,
    // it would count as just now at each start and not age until the clock caught up.
    if (!(r == before))
        WriteUpdateRecord(*s, r);
    return ShouldHoldBack(r, version, at);
}

bool RecordAttempt(int version)
{
    const auto s = OpenSettings();
    WriteUpdateRecord(*s, WithAttempt(ReadUpdateRecord(*s), version, now()));
    return written(*s);
}

void ForgetUpdates()
{
    const auto s = OpenSettings();
    // Reading first spares the store a write when there is nothing to forget.
    if (ReadUpdateRecord(*s) == UpdateRecord{})
        return;
    WriteUpdateRecord(*s, {});
}

bool TellOnce(int version)
{
    const auto s = OpenSettings();
    UpdateRecord r = ReadUpdateRecord(*s);
    if (r.toldVersion == version)
        return false;
    r.toldVersion = version;
    WriteUpdateRecord(*s, r);
    return true;
}

void RecordFailure(const QString& appName, int version, bool told)
{
    const auto s = OpenSettings(appName);
    UpdateRecord r = ReadUpdateRecord(*s);
    r.failedVersion = version;
    // With told false the mark is cleared, so the next TellOnce for this version returns true and
    // the clerk still hears of the failure. The tries stay as they are, since failedVersion alone
    // holds the version back.
    r.toldVersion = told ? version : 0;
    WriteUpdateRecord(*s, r);
}

} // namespace keld::update
