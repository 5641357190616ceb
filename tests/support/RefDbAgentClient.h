#pragma once
// scripts/refdb for test programs that cannot start it themselves (Windows builds under Wine): a
// request to tests/support/refdb-agent on loopback, which runs the script on the Linux side.
#include <QByteArray>
#include <QString>
#include <QStringList>

namespace keld::test::RefDbAgent {

// Whether KELD_REFDB_AGENT names the agent's file (its port and token).
bool Enabled();

struct Result
{
    int status = -1; // the script's exit status; -1 when it did not run to its end
    QByteArray out;
    QByteArray err; // the script's, or why the agent or the connection to it failed
};

// Runs scripts/refdb with args and the given stdin through the agent; the agent ends the script
// after timeoutMs, and the answer is waited for a little longer.
Result Run(const QStringList& args, const QByteArray& input, int timeoutMs);

} // namespace keld::test::RefDbAgent
