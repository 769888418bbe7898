#pragma once
// The voice-prompt language update: the models whose device carries an
// auxiliary chip beside its main Bluetooth chip (AuxChipTransfer.h). The
// package's auxiliary part goes to that chip, its main parts to the device's
// own interface; once the device is back from its restart it is told its
// voice-prompt language twice over: the language of the package's file name
// (HIDCMD_SET_PROMPT_LANGUAGE, retried once with English when refused) and,
// on some models, the language chosen on the update page in its
// configuration words.
//
// Table-B records: the models with one main part have it as record 0 and
// the auxiliary part as record 1; the others have two main parts and the
// auxiliary part as record 2.
//
// Failure codes ("Cannot get status", no family tag): those of the
// auxiliary chip ([6] to [14]), then [0] to [5] of the main parts and the
// restart. Neither language write is ever reported as a failure.

#include "firmware/UpdateWorker.h"

// The table-B record of the auxiliary part for a model of this family.
unsigned LanguageAuxRecord(int nModel);
// Whether the model keeps the page's language in its configuration words
// (model 0x3110 only from firmware 2.1 on, which it is asked for).
bool WritesConfigLanguage(int nModel);

void HidUpdateThreadLanguage(CUpdateWorker& worker);
