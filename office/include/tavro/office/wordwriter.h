#pragma once

#include <QString>

#include <string>

namespace tavro::office {

// The content of a new Word document, as WordprocessingML fragments. The usual namespace prefixes
// (w, r, wp, a, pic, wps, mc, v) are declared on every part.
struct WordDocumentParts
{
    std::string body;      // block content of the body (paragraphs, tables), without section settings
    std::string header;    // block content of the default header; empty: none
    std::string footer;    // block content of the default footer; empty: none
    std::string footnotes; // <w:footnote w:id="1">… elements; empty: no notes part
};

// Writes a .docx on an A4 page with 3.17 cm side margins (a text column of 8306 twips).
bool writeWordDocument(const QString &path, const WordDocumentParts &parts, QString *error);

} // namespace tavro::office
