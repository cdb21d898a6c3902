#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>

namespace tavro::test {

// An update source in a folder that a test HTTP server serves: files and CAB archives with the
// control file that lists them, signed with a test key when asked.
class UpdateSource {
public:
    explicit UpdateSource(const QString &folder);

    QString folder() const { return m_folder; }
    // Stores content under sourcePath in the folder and lists it for target.
    void addFile(const QString &target, const QByteArray &content, const QString &sourcePath = QString());
    // Packs entries (name, content) with gcab into sourcePath (a .cab) and lists it to be
    // unpacked into targetFolder. Names may hold "/" for folders.
    bool addCab(const QString &sourcePath, const QList<QPair<QString, QByteArray>> &entries, const QString &targetFolder);
    // gcab's archive of entries (uncompressed unless compress, so names can be patched).
    static QByteArray makeCab(const QList<QPair<QString, QByteArray>> &entries, bool compress);
    // Any extra text for the control file (a hand-made section).
    void addText(const QByteArray &text) { m_sections += text; }
    // Writes the control file; with a secret key (64 raw bytes) it is signed.
    bool writeControl(const QString &name, const QByteArray &secretKey = QByteArray(),
                      const QString &signatureText = QStringLiteral("TavroWebUpdate"));
    bool writeFile(const QString &relative, const QByteArray &content) const;

    // A fresh Ed25519 key pair: public (32 bytes), secret (64 bytes).
    static QPair<QByteArray, QByteArray> makeKeys();

private:
    QString m_folder;
    QByteArray m_sections;
    int m_count = 0;
};

QByteArray readAll(const QString &path);

} // namespace tavro::test
