#pragma once

#include <QString>
#include <QStringList>

namespace tavro {

class IConnection;

// The rules of notices and work-flow records that need no window: who may publish a kind, the
// stored length of a content, and the readers' list of a notice.
namespace noticerules {

// Longest content stored, in GBK bytes (a Chinese character counts 2).
constexpr int NoticeTextBytes = 4000;
constexpr int WorkflowTextBytes = 2000;

// The refusal for a content longer than maxBytes GBK bytes, naming its length; empty when it fits.
QString tooLongMessage(const QString &text, int maxBytes);

// userNames is the kind's ";"-list of publishers: user may publish when the list names them as a
// whole entry, or when they are the kind's signer (both without regard to case).
bool mayPublish(const QString &userNames, const QString &signer, const QString &user);
bool isSigner(const QString &signer, const QString &user);

// The kinds offered for a new notice: those without a publisher list, and those whose list
// holds the user's name (case ignored), in the order of the kinds.
QStringList offeredKinds(IConnection &connection, const QString &user);

// The readers' text as lines (blank lines dropped), and whether user is one of them (case ignored).
QStringList readerLines(const QString &readers);
bool hasReader(const QString &readers, const QString &user);

// Adds user to the stored readers of the notice unless already there, and returns the stored
// readers afterwards (empty when there is no such notice). The list is re-read from the
// database and written only if nobody changed it meanwhile, so readers who open the notice at
// the same moment all stay in it, each once.
QString markReader(IConnection &connection, qint64 notice, const QString &user);

} // namespace noticerules

} // namespace tavro
