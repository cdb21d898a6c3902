#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

namespace tavro {

// One file named by an update control file.
struct UpdateFileEntry {
    QString section;    // "[File1]" etc., for the log
    QString source;     // address relative to the control file, or absolute http(s)
    QString target;     // clean path below the client folder; for an unpacked CAB, the folder
    qint64 size = 0;
    QByteArray sha256;  // 32 raw bytes
    bool executable = false;
    bool cab = false;   // the source names a ".cab" archive
};

// The update control file of our own format (see README, "升级程序"): an ini text with the
// section [WebUpdate] carrying the signature text, one section per file, and optionally, as its
// last line, "Ed25519=" with a signature of every byte before that line.
class UpdateControlFile {
public:
    // Reads and checks every entry; any bad entry refuses the whole file, so that a half-valid
    // list never leads to a half-done update.
    bool parse(const QByteArray &bytes, QString *error);

    QString signatureText() const { return m_signatureText; }
    const QList<UpdateFileEntry> &files() const { return m_files; }
    bool hasEd25519() const { return !m_ed25519.isEmpty(); }
    // True when the file carries a valid signature by publicKey (32 raw bytes).
    bool verify(const QByteArray &publicKey) const;

    // The text with its old signature line dropped and a new one by secretKey (64 raw bytes)
    // appended. Used by the signing tool and by tests.
    static QByteArray sign(const QByteArray &text, const QByteArray &secretKey);
    // Splits off the trailing "Ed25519=" line: the signed part and the raw signature (empty when
    // there is none).
    static QByteArray splitSignature(const QByteArray &text, QByteArray *signature);

private:
    QString m_signatureText;
    QList<UpdateFileEntry> m_files;
    QByteArray m_signed;
    QByteArray m_ed25519;
};

} // namespace tavro
