#pragma once

#include <pugixml.hpp>
#include <string>
#include <string_view>

// Small helpers over pugixml for the OPC/SpreadsheetML parts: names are matched without their namespace
// prefix because producers differ in the prefixes they use.
namespace tavro::office::xml {

std::string_view localName(const char *qualified);
bool isNamed(const pugi::xml_node &node, std::string_view local);
pugi::xml_node child(const pugi::xml_node &node, std::string_view local);
pugi::xml_attribute attribute(const pugi::xml_node &node, std::string_view local);

// Parses keeping the declaration and single-blank texts (<t xml:space="preserve"> </t>).
bool parse(pugi::xml_document &doc, const std::string &text);
std::string serialize(const pugi::xml_document &doc);

void appendEscaped(std::string &out, std::string_view text, bool attribute);

// Directory part of "xl/workbook.xml" -> "xl/"; target "worksheets/sheet1.xml" -> "xl/worksheets/sheet1.xml".
std::string resolveTarget(const std::string &sourcePart, const std::string &target);
// "xl/workbook.xml" -> "xl/_rels/workbook.xml.rels"
std::string relsPathFor(const std::string &part);

} // namespace tavro::office::xml
