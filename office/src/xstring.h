#pragma once

#include <string>
#include <string_view>

namespace tavro::office {

// Cell texts carry characters that XML cannot hold (control characters; a carriage return, which XML
// readers turn into a line feed) as "_xHHHH_" with the UTF-16 code unit in hex. A text that holds such a
// sequence literally has its "_" written as "_x005F_".

// Replaces the escapes in a UTF-8 text read from a workbook by the characters they stand for.
void decodeXstring(std::string &text);

// The UTF-8 text with literal escape sequences protected; with `controls`, characters XML cannot carry
// are escaped too (tab and line feed stay as they are).
std::string encodeXstring(std::string_view text, bool controls);
// The same into out, replacing what it held (its memory is kept for the next text).
void encodeXstring(std::string_view text, bool controls, std::string &out);

} // namespace tavro::office
