#pragma once
// What a simulated unit of a model keeps over HID beyond what its family
// answers: the settings parameters it takes and gives back, and how many
// words each holds, on its first or second interface.
//
// The families of the models the program identifies itself (SimFamily)
// answer their configuration, FM radio, speed-dial numbers and name as those
// units are known to (SimHid.cpp). For the other models little is known of
// the unit itself, and the rows say which is which (SimModelParams.cpp):
// - a known row rests on what such a unit is known to do;
// - an assumed row rests on nothing but the program's own writes: the unit
//   takes what the program sends there so that its pages can be saved in the
//   launcher's world and the other routes run. That a unit took such a write
//   says nothing of whether the write is right: no test takes it as
//   evidence of a write plan (DeviceWriteTest checks the plans against the
//   bytes the program is to send).
//
// Every family's unit keeps its model's parameters from the start (all
// words 0); a second interface is given them by its test.

#include <cstdint>
#include <map>
#include <vector>

namespace sim {

// id -> the words the parameter holds (all 0), for nInterface 1 or 2; empty
// for a model that keeps nothing there.
std::map<uint8_t, std::vector<uint16_t>> ModelParameters(uint16_t productId, int nInterface = 1);

// The parameters of those that a unit of the model also takes with no words
// at all, which empties them (assumed: the speed-dial numbers of the
// two-interface models, whose empty number the program sends with a count
// of 0).
std::vector<uint8_t> ParametersTakenEmpty(uint16_t productId, int nInterface = 1);

// Whether a unit of a control-report model takes and gives back parameter
// param (the configuration words, 3, or a speed-dial number, 5 to 7) of the
// command reports.
bool KeepsControlParameter(uint16_t productId, uint8_t param);

}  // namespace sim
