/*
 * Makes the updater's private file beside the program under a random name, trying another name, up
 * to 16 in all, only when one was taken.
 */
#include "ProgramFile.h"

#include <QRandomGenerator>

using namespace Qt::StringLiterals;

namespace keld::updater {

std::unique_ptr<PrivateFile> PrivateFile::Create(const QString& program)
{
    for (int attempt = 0; attempt < 16; ++attempt) {
        bool taken = false;
        auto file = CreateAt(
            program + u".new-"_s + QString::number(QRandomGenerator::system()->generate(), 16), taken);
        if (file || !taken)
            return file;
    }
    return nullptr;
}

} // namespace keld::updater
