#pragma once

// Reads filled Word documents back for the tests: the text of a part as a reader sees it.

#include "xlsxfixture.h"

#include <QByteArrayList>
#include <QString>
#include <QXmlStreamReader>

namespace tavro::office::test {

struct PartText
{
    QString text; // w:t texts, "\n" for a break, "|" after each paragraph
    QString bold; // the w:t texts of runs set in bold
    int drawings = 0;
};

inline PartText partText(const std::string &xml)
{
    PartText out;
    QXmlStreamReader r(QByteArray::fromStdString(xml));
    bool boldRun = false;
    while (!r.atEnd()) {
        r.readNext();
        const QStringView name = r.name();
        if (r.isStartElement()) {
            if (name == u"r")
                boldRun = false;
            else if (name == u"b")
                boldRun = true;
            else if (name == u"br")
                out.text += QLatin1Char('\n');
            else if (name == u"drawing")
                ++out.drawings;
            else if (name == u"t") {
                const QString t = r.readElementText();
                out.text += t;
                if (boldRun)
                    out.bold += t;
            }
        } else if (r.isEndElement() && name == u"p") {
            out.text += QLatin1Char('|');
        }
    }
    if (r.hasError())
        out.text = QStringLiteral("XML ERROR: ") + r.errorString();
    return out;
}

// The pictures the document holds, in the order of their part names.
inline QByteArrayList media(const Parts &parts)
{
    QByteArrayList out;
    for (const auto &[name, content] : parts)
        if (name.rfind("word/media/", 0) == 0)
            out << QByteArray::fromStdString(content);
    return out;
}

} // namespace tavro::office::test
