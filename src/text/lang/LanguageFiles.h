#pragma once
// The text lists of the language files in this folder.

#include <iterator>

#include "text/TextCatalog.h"

TextList EnglishTexts();
TextList TextsSameInEveryLanguage();
TextList FrenchTexts();
TextList GermanTexts();
TextList ItalianTexts();
TextList JapaneseTexts();
TextList KoreanTexts();
TextList SpanishTexts();
TextList DutchTexts();
TextList RussianTexts();
TextList ChineseTexts();
TextList FinnishTexts();
TextList CzechTexts();
TextList PolishTexts();
