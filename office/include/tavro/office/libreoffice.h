#pragma once

#include <QString>

namespace tavro::office {

enum class SpreadsheetKind { Unknown, Xlsx, LegacyXls };

// By the file's first bytes: a zip package or an OLE compound file.
SpreadsheetKind spreadsheetKind(const QString &path);

// The LibreOffice program when one is installed ("soffice" or "libreoffice" on PATH), else empty.
QString libreOfficeProgram();

struct ConversionResult
{
    bool ok = false;
    QString outputPath;
    QString error;
};

// Converts `path` headless with its own profile folder, writing into `outDir` (the input's folder when empty).
// `target` is what --convert-to takes: "xlsx", "xls", "csv:Text - txt - csv (StarCalc):44,34,76".
// `inputFilter` names the import filter to use; without one the suite guesses, and takes a file it
// cannot read for plain text.
ConversionResult convertWithLibreOffice(const QString &path, const QString &target, const QString &outDir = {},
                                        int timeoutMs = 180000, const QString &inputFilter = {});

// A legacy .xls template turned into .xlsx, or an error saying LibreOffice is needed for it.
ConversionResult convertXlsToXlsx(const QString &path, const QString &outDir = {});

} // namespace tavro::office
