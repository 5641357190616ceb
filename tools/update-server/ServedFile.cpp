/*
 * Turns a request's kind into a relative path; the version becomes part of the name for the two
 * program kinds and is ignored for the updater's two.
 */
#include "ServedFile.h"

#include "update/UpdateProtocol.h"

using namespace Qt::StringLiterals;

namespace keld::update {

std::optional<QString> ServedFile(quint16 kind, quint16 version)
{
    switch (kind) {
    case kKindUpdater:
        return u"updater/Zrrn.exe"_s;
    case kKindUpdaterSignature:
        return u"updater/Zrrn.exe.minisig"_s;
    case kKindProgram:
        return u"program/%1"_s.arg(version);
    case kKindProgramSignature:
        return u"program/%1.minisig"_s.arg(version);
    default:
        return std::nullopt;
    }
}

} // namespace keld::update
