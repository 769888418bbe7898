#pragma once
// Texts as devices store them, and as the program keeps them (UTF-8).
//
// Devices answer names in UTF-8 and speed-dial numbers as 8-bit text in the
// Western code page (windows-1252). What a device sends is never trusted to
// be well formed: every conversion here yields valid UTF-8 (the rules are
// those of text/TextUtil.h).

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

// The bytes up to the first zero byte (at most maxBytes) as UTF-8; a byte
// sequence that is not valid UTF-8 becomes U+FFFD, one per bad byte.
std::string DecodeUtf8Bytes(const uint8_t* pBytes, size_t maxBytes);

// The bytes up to the first zero byte (at most maxBytes) read as 8-bit text.
std::string Decode8BitBytes(const uint8_t* pBytes, size_t maxBytes);

// UTF-8 text as 8-bit text: characters the code page lacks (and bad
// sequences) become '?'. At most maxBytes bytes are written to pOut; the
// number written is returned. Nothing terminates the bytes.
size_t Encode8Bit(std::string_view text, uint8_t* pOut, size_t maxBytes);
