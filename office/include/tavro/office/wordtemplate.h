#pragma once

#include "tavro/office/unpacklimits.h"

#include <QHash>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace tavro::office {

enum class WordFileKind { Unknown, Docx, LegacyDoc };

// By the file's first bytes: a zip package (Office Open XML) or an OLE compound file (the binary
// format, which has to be converted before it can be filled).
WordFileKind wordFileKind(const QString &path);

// Field values of one record, looked up by name without regard to letter case.
class WordFields {
public:
    void set(const QString &name, const QString &value) { m_values.insert(name.toLower(), value); }
    const QString *find(const QString &name) const;
    qsizetype size() const { return m_values.size(); }

private:
    QHash<QString, QString> m_values;
};

// A Word document (.docx) filled in place of its markers and saved as a new file:
//   <#name>        the field's value (a name the record lacks stays as written);
//   <#PicEnd>      one blank;
//   <#Pic=kind>    at the start of a paragraph: the paragraph becomes the picture of that kind,
//                  inline, at its natural aspect ratio and no wider than the page's text column
//                  (one blank when there is none).
// Markers are found in the body, tables, headers, footers, foot- and endnotes and text boxes, also
// when the word processor has split them over several runs; the value takes the formatting of the
// marker's first character, and line breaks in it become line breaks of the document. Values are
// inserted as text in one pass, so a value that looks like a marker stays as it is.
class WordTemplate {
public:
    // The picture file for a kind; nothing when the document has no picture of that kind.
    using PictureSource = std::function<std::optional<QString>(const QString &kind)>;

    WordTemplate();
    ~WordTemplate();
    WordTemplate(const WordTemplate &) = delete;
    WordTemplate &operator=(const WordTemplate &) = delete;

    // False when the file is no readable Word document (error says why).
    bool open(const QString &path, QString *error, const UnpackLimits &limits = {});

    // Pictures first (each kind asked once), then the fields. False, with the document left as it was
    // read, when a picture file cannot be read.
    bool fill(const WordFields &fields, const PictureSource &pictures, QString *error);

    // Writes the filled document (the template's other parts as they were packed).
    bool save(const QString &path, QString *error) const;

private:
    struct Data;
    std::unique_ptr<Data> d;
};

} // namespace tavro::office
