#pragma once

#include <QList>
#include <QString>
#include <QStringList>

namespace tavro {

class IConnection;

// Sending one SMS text to a list of mobile numbers, in batches, without a window.
namespace sms {

// Half the text's GBK bytes, rounded up: a Chinese character counts 1, two Latin letters 1.
int actualLength(const QString &text);
// UTF-16 code units: every character counts 1.
int computedLength(const QString &text);

struct Batch {
    QString numbers; // each number followed by ","
    int count = 0;
};

// The batches of a number list given as lines: blank lines are skipped and not counted, other
// lines are trimmed; a batch closes after a counted line whose index is the last of the list or a
// positive multiple of 100 (so the first holds up to 101 numbers, later ones up to 100), and
// numbers left after the last such line form a last batch.
QList<Batch> batches(const QStringList &lines);

enum class Path { Procedure, Gateway };
// "SMSType": "HTTP" sends through the gateway outbox, anything else through SP_SendSMS_Mobile.
Path pathOf(const QString &smsType);

struct Outcome {
    int submitted = 0;     // numbers of the batches that went out
    QString gatewayReply;  // the last gateway reply (gateway path only)
    QString error;         // why the batch after them failed; empty when all went out
    bool failed() const { return !error.isEmpty(); }
};

// Sends the batches in order, stopping at the first that fails; numbers, text and user code
// reach the database only as bound values.
Outcome send(IConnection &connection, Path path, const QString &text, const QList<Batch> &batches,
             const QString &userCode);

// What the user is told afterwards.
QString report(const Outcome &outcome);

} // namespace sms

} // namespace tavro
