#pragma once
// Which file of the served folder answers a request:
//   updater/Zrrn.exe            kind 2200 (any version)
//   updater/Zrrn.exe.minisig    kind 2201
//   program/<version>           kind 2223, the version in decimal (program/107)
//   program/<version>.minisig   kind 2224
// Anything else, or a file that is missing or larger than 4 GiB, is answered with size 0.
#include <QString>
#include <optional>

namespace keld::update {

// The file that answers a request, relative to the root, or nothing for an unknown kind.
std::optional<QString> ServedFile(quint16 kind, quint16 version);

} // namespace keld::update
