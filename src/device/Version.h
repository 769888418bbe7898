#pragma once
// Firmware version numbers: comparison and reading from text.
//
// Every comparison returns a signed number: negative when the first version
// is older, 0 when the two are equal, positive when the first is newer. Only
// the sign carries meaning; callers never rely on the magnitude.

#include <string_view>

// (a1, b1) against (a2, b2): b1 - b2 when a1 equals a2, else a1 - a2.
int CompareVersionPair(int a1, int b1, int a2, int b2);

// a1.b1.c1 against a2.b2.c2: the pair comparison, then c1 - c2.
int CompareVersion3(int a1, int b1, int c1, int a2, int b2, int c2);

// Four-number comparison of (major, minor, secondary type, secondary number).
//
// bTypePairFirst false: major.minor decides first; at equal major.minor a
// release candidate (type 1) is older than the plain version (type 0), which
// is older than a numbered update (type 2), and a type outside these three is
// older than all of them (two such types rank by their codes); at equal types
// the numbers decide. The result is then -1, 0 or 1 unless major.minor
// already differ. Every input is ordered consistently: swapping the two
// versions flips the sign, and the order is transitive.
//
// bTypePairFirst true (the four-number camera versions a.b.c.d, held with a
// and b in the type and number places): the (type, number) pair decides
// first, then (major, minor).
int CompareVersion4(int major1, int minor1, int type1, int number1,
                    int major2, int minor2, int type2, int number2,
                    bool bTypePairFirst);

// Reads "a.b": both outputs are set to 0 first; false when the text holds no
// '.' or starts with it. Otherwise the part before the first '.' and the whole
// rest after it are trimmed and read as leading decimal integers (optional
// sign; no digits read as 0), and the result is true. "1.2.3" gives 1 and 2,
// "2." gives 2 and 0.
bool ParseVersion(std::string_view text, int* pMajor, int* pMinor);

// Reads "a.b.c.d": all four outputs are set to 0 first. Splits three times at
// the first '.' of what is left; a missing '.' or one that leads its part
// ends the reading with false, keeping the numbers already stored. The last
// number is read from the whole remaining text.
bool ParseVersion4(std::string_view text, int* p1, int* p2, int* p3, int* p4);
