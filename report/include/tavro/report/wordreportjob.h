#pragma once

#include <QList>
#include <QString>

#include <functional>

namespace tavro {

class DataSet;
class IConnection;

// One file attached to the record a Word document is made for.
struct WordAttachment {
    qint64 no = 0;
    QString fileName;
    QString kind;
};

// Makes a Word document of one record from the template of a document type: the template
// (sys_ExcelReports row named type + number) is written to "Local/<type><no>.doc", a legacy
// binary one converted once by the office suite, filled with the record's fields and the
// pictures attached to the record, saved as a new file in "Local/" and handed to the desktop
// (Shell). What the user must know goes through Messages; database failures throw.
class WordReportJob {
public:
    // Fetches the attachment numbered no into the cache "Local/<no>_<file name>".
    using Downloader = std::function<void(qint64 no)>;

    WordReportJob(IConnection &connection, const QString &clientFolder);

    // Writes the template to LocalFile(); false (the user told) when there is none.
    bool downloadTemplate(const QString &receiptType, const QString &wordNo);
    QString localFile() const { return m_localFile; }

    // Fills the downloaded template from the current record of data; the new file, or empty when
    // the user was told why there is none.
    QString fill(const DataSet &data, const QList<WordAttachment> &attachments, const Downloader &download);

    // The .docx to fill for the downloaded template: the file itself, or its converted copy kept
    // beside it (converted again only when the template changed). Empty when it is neither.
    QString wordDocument() const;
    // Where an attachment lands once downloaded.
    QString attachmentPath(const WordAttachment &attachment) const;
    // The first attachment of a kind that is a picture (by its name's extension), or null.
    static const WordAttachment *pictureOfKind(const QList<WordAttachment> &attachments, const QString &kind);

private:
    QString newResultFile() const;

    IConnection &m_connection;
    QString m_clientFolder;
    QString m_name; // type + number
    QString m_localFile;
};

} // namespace tavro
