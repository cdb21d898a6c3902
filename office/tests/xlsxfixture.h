/*
 * Turns a map of part names to contents into a zip package with libzip, and reads a saved package
 * back into the same kind of map. A test can therefore write a package, let the workbook code edit
 * and save it, and then compare the parts that come out. writeZip and readZip mirror each other
 * over Parts. templateParts supplies the report-shaped two-sheet workbook that most tests start
 * from, and its argument swaps in other rows for the first sheet while every other part stays the
 * same.
 */
#pragma once

// Builds small .xlsx files part by part for the tests, and reads parts back out of saved files.

#include <QByteArray>
#include <QFile>
#include <QString>
#include <map>
#include <string>
#include <zip.h>

namespace tavro::office::test {

using Parts = std::map<std::string, std::string>;

// Adds each part under its name, marked as UTF-8 so that non-ASCII part names keep their spelling.
// ZIP_TRUNCATE replaces any existing file at PATH.
inline bool writeZip(const QString &path, const Parts &parts)
{
    int err = 0;
    zip_t *z = zip_open(QFile::encodeName(path).constData(), ZIP_CREATE | ZIP_TRUNCATE, &err);
    if (!z)
        return false;
    for (const auto &[name, content] : parts) {
        // With a last argument of 0, libzip neither copies nor frees the buffer, and reads it only
        // when zip_close writes the archive. So PARTS must stay alive until then.
        zip_source_t *s = zip_source_buffer(z, content.data(), content.size(), 0);
        if (!s || zip_file_add(z, name.c_str(), s, ZIP_FL_ENC_UTF_8) < 0) {
            // Drops the unfinished archive without writing it.
            zip_discard(z);
            return false;
        }
    }
    // The entries are compressed and the file is written only here, so a failed write shows up as
    // a non-zero result.
    return zip_close(z) == 0;
}

// Maps each entry name to its content. A file that cannot be opened gives an empty map, on which
// the tests' at() lookups throw.
inline Parts readZip(const QString &path)
{
    Parts parts;
    int err = 0;
    zip_t *z = zip_open(QFile::encodeName(path).constData(), ZIP_RDONLY, &err);
    if (!z)
        return parts;
    const zip_int64_t n = zip_get_num_entries(z, 0);
    for (zip_int64_t i = 0; i < n; ++i) {
        zip_stat_t st;
        zip_stat_index(z, static_cast<zip_uint64_t>(i), 0, &st);
        zip_file_t *f = zip_fopen_index(z, static_cast<zip_uint64_t>(i), 0);
        // The string is sized from the entry's stated length, so an entry that cannot be opened
        // keeps that many zero bytes.
        std::string data(st.size, '\0');
        if (f) {
            zip_fread(f, data.data(), st.size);
            zip_fclose(f);
        }
        parts[st.name] = data;
    }
    zip_close(z);
    return parts;
}

// A workbook of two sheets in the shape of a report template: a header, a list row (row 5) with a merge,
// a total formula and a merged footer below it, a print area, a validation, a conditional format and a
// hyperlink; the second sheet refers to the first.
inline Parts templateParts(const std::string &sheet1Data = {})
{
    Parts p;
    // Lists calcChain.xml, so the tests can check that this entry is removed together with the
    // calculation chain.
    p["[Content_Types].xml"] =
        R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>)"
        R"(<Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types">)"
        R"(<Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/>)"
        R"(<Default Extension="xml" ContentType="application/xml"/>)"
        R"(<Override PartName="/xl/workbook.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml"/>)"
        R"(<Override PartName="/xl/worksheets/sheet1.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml"/>)"
        R"(<Override PartName="/xl/worksheets/sheet2.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml"/>)"
        R"(<Override PartName="/xl/styles.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.styles+xml"/>)"
        R"(<Override PartName="/xl/sharedStrings.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.sharedStrings+xml"/>)"
        R"(<Override PartName="/xl/calcChain.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.calcChain+xml"/>)"
        R"(</Types>)";
    p["_rels/.rels"] =
        R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>)"
        R"(<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">)"
        R"(<Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument" Target="xl/workbook.xml"/>)"
        R"(</Relationships>)";
    // The print area is local to the first sheet and quotes its name, which gives the rename and
    // row tests a range to move.
    p["xl/workbook.xml"] =
        R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>)"
        R"(<workbook xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main" xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships">)"
        R"(<workbookPr/><bookViews><workbookView/></bookViews>)"
        R"(<sheets><sheet name="模板" sheetId="1" r:id="rId1"/><sheet name="Other" sheetId="2" r:id="rId2"/></sheets>)"
        R"(<definedNames><definedName name="_xlnm.Print_Area" localSheetId="0">'模板'!$A$1:$D$10</definedName></definedNames>)"
        R"(<calcPr calcId="191029"/></workbook>)";
    // rId5 ties in the calculation chain, and the row tests check that it is gone after an
    // insertion.
    p["xl/_rels/workbook.xml.rels"] =
        R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>)"
        R"(<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">)"
        R"(<Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet" Target="worksheets/sheet1.xml"/>)"
        R"(<Relationship Id="rId2" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet" Target="worksheets/sheet2.xml"/>)"
        R"(<Relationship Id="rId3" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/styles" Target="styles.xml"/>)"
        R"(<Relationship Id="rId4" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/sharedStrings" Target="sharedStrings.xml"/>)"
        R"(<Relationship Id="rId5" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/calcChain" Target="calcChain.xml"/>)"
        R"(</Relationships>)";
    // Styles: 0 default, 1 bold header, 2 "yyyy-mm-dd", 3 "0.00%", 4 "#,##0.00", 5 grey fill.
    p["xl/styles.xml"] =
        R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>)"
        R"(<styleSheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main">)"
        R"(<numFmts count="1"><numFmt numFmtId="164" formatCode="yyyy\-mm\-dd"/></numFmts>)"
        R"(<fonts count="2"><font><sz val="11"/><name val="宋体"/></font><font><b/><sz val="11"/><name val="宋体"/></font></fonts>)"
        R"(<fills count="3"><fill><patternFill patternType="none"/></fill><fill><patternFill patternType="gray125"/></fill>)"
        R"(<fill><patternFill patternType="solid"><fgColor rgb="FFC0C0C0"/></patternFill></fill></fills>)"
        R"(<borders count="1"><border><left/><right/><top/><bottom/><diagonal/></border></borders>)"
        R"(<cellStyleXfs count="1"><xf numFmtId="0" fontId="0" fillId="0" borderId="0"/></cellStyleXfs>)"
        R"(<cellXfs count="6"><xf numFmtId="0" fontId="0" fillId="0" borderId="0" xfId="0"/>)"
        R"(<xf numFmtId="0" fontId="1" fillId="0" borderId="0" xfId="0" applyFont="1"/>)"
        R"(<xf numFmtId="164" fontId="0" fillId="0" borderId="0" xfId="0" applyNumberFormat="1"/>)"
        R"(<xf numFmtId="10" fontId="0" fillId="0" borderId="0" xfId="0" applyNumberFormat="1"/>)"
        R"(<xf numFmtId="4" fontId="0" fillId="0" borderId="0" xfId="0" applyNumberFormat="1"/>)"
        R"(<xf numFmtId="0" fontId="0" fillId="2" borderId="0" xfId="0" applyFill="1"/></cellXfs>)"
        R"(<cellStyles count="1"><cellStyle name="常规" xfId="0" builtinId="0"/></cellStyles></styleSheet>)";
    // Indices 0 to 4 are used by A1, A5, B5, A7 and F5. Entry 2 is split into two runs, and &gt;
    // reads as '>', so the cells show #Q->1 and #Q->2.
    p["xl/sharedStrings.xml"] =
        R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>)"
        R"(<sst xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main" count="5" uniqueCount="5">)"
        R"(<si><t>销售日报</t></si><si><t>#Q-&gt;1</t></si><si><r><t>#Q</t></r><r><rPr><b/></rPr><t>-&gt;2</t></r></si>)"
        R"(<si><t xml:space="preserve"> 合计 </t></si><si><t>右侧</t></si></sst>)";
    // Names B7 and C7, two of the formula cells that row insertions move.
    p["xl/calcChain.xml"] =
        R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>)"
        R"(<calcChain xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main"><c r="B7" i="1"/><c r="C7" i="1"/></calcChain>)";
    // A non-empty sheet1Data replaces only these rows. The default leaves out rows 2, 4 and 6; it
    // has the header in row 1, one value per number format in row 3, the grey list row in row 5
    // with text beyond the band in F5, the totals with a shared formula over C7:D7 in row 7, and a
    // formula into the other sheet in row 8.
    const std::string data = !sheet1Data.empty() ? sheet1Data :
        R"(<row r="1" spans="1:6" ht="30" customHeight="1"><c r="A1" s="1" t="s"><v>0</v></c></row>)"
        R"(<row r="3"><c r="A3" s="2"><v>45366</v></c><c r="B3" s="3"><v>0.12345</v></c><c r="C3" s="4"><v>1234567.891</v></c><c r="D3" t="e"><v>#DIV/0!</v></c></row>)"
        R"(<row r="5" ht="18" customHeight="1"><c r="A5" s="5" t="s"><v>1</v></c><c r="B5" s="5" t="s"><v>2</v></c><c r="C5" s="5"/><c r="F5" t="s"><v>4</v></c></row>)"
        R"(<row r="7"><c r="A7" t="s"><v>3</v></c><c r="B7" s="4"><f>SUM(B4:B6)</f><v>0</v></c>)"
        R"(<c r="C7"><f t="shared" ref="C7:D7" si="0">B7*2+"A1"&amp;""</f><v>0</v></c><c r="D7"><f t="shared" si="0"/><v>0</v></c><c r="F7"><f>F5</f><v>0</v></c></row>)"
        R"(<row r="8"><c r="A8"><f>'Other'!A1+$B$7</f><v>0</v></c></row>)";
    // The hyperlink has a location and no r:id, so it points inside the workbook and the sheet
    // needs no relationships part of its own.
    p["xl/worksheets/sheet1.xml"] =
        R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>)"
        R"(<worksheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main" xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships">)"
        R"(<dimension ref="A1:F8"/><sheetViews><sheetView workbookViewId="0"><selection activeCell="B5" sqref="B5"/></sheetView></sheetViews>)"
        R"(<sheetFormatPr defaultRowHeight="13.5"/><cols><col min="1" max="1" width="12.5" customWidth="1"/><col min="2" max="3" width="20" customWidth="1"/></cols>)"
        R"(<sheetData>)" + data + R"(</sheetData>)"
        R"(<mergeCells count="3"><mergeCell ref="A1:D1"/><mergeCell ref="C5:D5"/><mergeCell ref="A7:A8"/></mergeCells>)"
        R"(<conditionalFormatting sqref="B5:B6"><cfRule type="expression" dxfId="0" priority="1"><formula>B5&gt;100</formula></cfRule></conditionalFormatting>)"
        R"(<dataValidations count="1"><dataValidation type="list" allowBlank="1" sqref="C5 C9"><formula1>$A$3:$A$4</formula1></dataValidation></dataValidations>)"
        R"(<hyperlinks><hyperlink ref="A8" location="'Other'!A1" display="x"/></hyperlinks>)"
        R"(<pageMargins left="0.7" right="0.7" top="0.75" bottom="0.75" header="0.3" footer="0.3"/>)"
        R"(<pageSetup paperSize="9" orientation="landscape"/></worksheet>)";
    // Refers to B7 and C5 of the first sheet, once quoted and once not, plus one reference to its
    // own sheet.
    p["xl/worksheets/sheet2.xml"] =
        R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>)"
        R"(<worksheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main"><dimension ref="A1:B1"/>)"
        R"(<sheetData><row r="1"><c r="A1"><v>7</v></c><c r="B1"><f>'模板'!B7+模板!C5+Other!A1</f><v>0</v></c></row></sheetData></worksheet>)";
    return p;
}

} // namespace tavro::office::test
