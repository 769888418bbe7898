#pragma once
// The texts of Qt's own dialogs and buttons (file dialogs, standard
// buttons) in the UI language, from the Qt translations installed with the
// system (Debian's qt6-translations-l10n).

// Installs Qt's translation for UI language nLanguage in place of the one
// installed before; English removes it. False when the language has none
// installed (Qt's texts then stay in English).
bool InstallQtTranslations(int nLanguage);

// The UI language whose Qt texts were last asked for (0, English, at first).
int QtTranslationsLanguage();
