// Code pages of rich-text files: the reader decodes runs of 8-bit text by the
// code page of their font (or of the document), the writer needs the GBK form
// of single characters quickly.
#pragma once

#include <QString>
#include <cstdint>

namespace richedit::codepage {

inline constexpr int Gbk = 936;

// The code page a font character set implies; 0 when it implies none
// (the default set and unknown sets take the document's). Symbol fonts read
// one byte per character, as Western text.
int forCharset(int charset);

// Decodes bytes of the given code page by its own converter; a code page
// without one reads one byte per character as Western (windows-1252).
// An incomplete or invalid sequence becomes U+FFFD.
QString decode(int codePage, const char *data, qsizetype size);

// True when the byte starts a two-byte character in the code page.
bool isLeadByte(int codePage, unsigned char byte);

// The GBK form of one UTF-16 unit: below 0x100 a single byte, otherwise the
// two bytes as (lead << 8) | trail; 0 when GBK has no form for it.
std::uint16_t gbkForm(char16_t c);

} // namespace richedit::codepage
