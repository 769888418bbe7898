#pragma once
// What a device of a model keeps over HID beyond its family's own: the
// settings parameters its settings, FM radio and speed-dial pages are
// written to, and how many words each holds, on its first or second
// interface (the two-interface models keep their configuration and FM
// radio on the second). The families of the models the program identifies
// over HID (SimFamily) keep their own parameters; a Standard device keeps
// these from the start, a second interface is given them by its test.

#include <cstdint>
#include <map>
#include <vector>

namespace sim {

// id -> the words the parameter holds (all 0), for nInterface 1 or 2; empty
// for a model that keeps nothing there.
std::map<uint8_t, std::vector<uint16_t>> ModelParameters(uint16_t productId, int nInterface = 1);

// The parameters of those that a device of the model also takes with no
// words at all, which empties them: the speed-dial numbers of the
// two-interface models, whose empty number comes with a count of 0.
std::vector<uint8_t> ParametersTakenEmpty(uint16_t productId, int nInterface = 1);

}  // namespace sim
